#include "ModalDriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPixmap>
#include <QPushButton>

namespace casesync::testing {

namespace {

// Polling period of the driver, in milliseconds.
constexpr int kTickMilliseconds = 10;
// Longer than any window of these tests needs after its action.
constexpr qint64 kStuckMilliseconds = 20000;

}  // namespace

// Implements ModalDriver: a 10 ms timer polls Qt's active modal widget. Message boxes are recorded
// and answered at once. Other dialogs are matched, first in first out, against the queued actions
// by object name. acting_ keeps a running action from being re-entered while its nested event loop
// keeps the timer ticking. lastDriven_ and sinceDriven_ catch a dialog still open 20 s after its
// action.
ModalDriver::ModalDriver() {
  timer_.setInterval(kTickMilliseconds);
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  timer_.start();
}

ModalDriver::~ModalDriver() { timer_.stop(); }

void ModalDriver::onWindow(std::string windowName, std::function<void(QDialog&)> action) {
  pending_.push_back(Pending{std::move(windowName), std::move(action)});
}

void ModalDriver::tick() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;

  // Message boxes are handled before the acting_ check, so they are answered even while an action
  // is running a nested event loop.
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    boxes_.push_back(SeenBox{box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
    // Numbered after the push, so the first box is saved as <name>_1.png.
    if (!boxPictures_.empty()) saveScreenshot(*box, boxPictures_ + "_" + std::to_string(boxes_.size()));
    // Default button first, escape button next, and a plain close when the box has neither.
    if (QAbstractButton* answer = box->defaultButton() ? box->defaultButton() : box->escapeButton())
      answer->click();
    else
      box->close();
    return;
  }

  auto* dialog = qobject_cast<QDialog*>(modal);
  // While an action runs, any other dialog is left alone until the action returns.
  if (!dialog || acting_) return;
  // lastDriven_ is a QPointer, so a destroyed dialog reads as null and a new window with the same
  // name is not mistaken for the old one.
  if (dialog == lastDriven_) {
    if (sinceDriven_.elapsed() > kStuckMilliseconds) {
      ADD_FAILURE() << dialog->objectName().toStdString() << " stayed open after its action";
      dialog->done(QDialog::Rejected);
    }
    return;
  }
  // A running Timer1 means the window is still doing its own startup; the action waits for it.
  if (auto* timer1 = dialog->findChild<QTimer*>(QStringLiteral("Timer1")); timer1 && timer1->isActive()) return;

  // Only the front of the queue is considered, so windows must appear in the order the test listed
  // them.
  if (pending_.empty() || pending_.front().windowName != dialog->objectName().toStdString()) {
    ADD_FAILURE() << "unexpected window " << dialog->objectName().toStdString();
    dialog->done(QDialog::Rejected);
    return;
  }
  // Popped before the action runs, so a nested tick cannot run the same action twice.
  Pending next = std::move(pending_.front());
  pending_.pop_front();
  ++windowsDriven_;
  lastDriven_ = dialog;
  sinceDriven_.start();
  // The action may run a whole synchronisation run, which lets this timer
  // tick again inside it (to answer message boxes).
  acting_ = true;
  next.action(*dialog);
  acting_ = false;
}

void clickButton(QWidget& window, const char* name) {
  if (auto* button = component<QPushButton>(window, name)) button->click();
}

std::filesystem::path saveScreenshot(QWidget& window, const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(CASESYNC_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / (name + ".png");
  // A failed save is a non-fatal expectation; the path is returned either way.
  EXPECT_TRUE(window.grab().save(QString::fromStdString(file.string()), "PNG")) << file;
  return file;
}

}  // namespace casesync::testing
