#include "Autopilot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

namespace casesync::host {

namespace {

struct Streams {
  std::ostream* log = nullptr;
  std::ostream* boxes = nullptr;
};

// Qt's start-up routines are plain functions, so the streams they need are
// kept here; only arm() writes them.
Streams& streams() {
  static Streams instance;
  return instance;
}

constexpr int kTickMilliseconds = 20;

class Pilot final : public QObject {
 public:
  explicit Pilot(QObject* application) : QObject(application), timer_(this) {
    timer_.setInterval(kTickMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
  }

 private:
  void tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      answer(*box);
    } else if (modal->objectName() == QLatin1String("TFormUpDownChild")) {
      driveTransferWindow(*modal);
    } else if (modal->objectName() == QLatin1String("TFormDataTran")) {
      if (auto* info = modal->findChild<QLabel*>(QStringLiteral("LabelInfo")))
        *streams().log << info->text().toStdString() << '\n';
      click(*modal, "BitBtnClose");
    }
  }

  static void answer(QMessageBox& box) {
    *streams().boxes << '[' << box.windowTitle().toStdString() << "] " << box.text().toStdString() << '\n';
    QAbstractButton* button = box.defaultButton();
    if (!button) button = box.escapeButton();
    if (button)
      button->click();
    else
      box.close();
  }

  void driveTransferWindow(QWidget& window) {
    // The run lets pending messages run, so this timer ticks inside it; the
    // window is driven once, from the outermost tick.
    if (driving_) return;
    if (auto* timer1 = window.findChild<QTimer*>(QStringLiteral("Timer1")); timer1 && timer1->isActive()) return;
    driving_ = true;
    QPointer<QWidget> alive(&window);
    auto* connect = window.findChild<QAbstractButton*>(QStringLiteral("BitBtnConServer"));
    if (connect && connect->isVisible() && connect->isEnabled()) connect->click();
    if (alive) {
      if (auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("MemoMsg")))
        *streams().log << memo->toPlainText().toStdString() << '\n';
      click(window, "BitBtnClose");
    }
    driving_ = false;
  }

  static void click(QWidget& window, const char* name) {
    if (auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name))) button->click();
  }

  QTimer timer_;
  bool driving_ = false;
};

// Called while the application is being constructed: the pilot starts once
// its event loop runs, as a child of the application, so it is destroyed
// with it when the entry point returns.
void startInNewApplication() {
  QCoreApplication* application = QCoreApplication::instance();
  QMetaObject::invokeMethod(
      application, [application] { new Pilot(application); }, Qt::QueuedConnection);
}

}  // namespace

void armAutopilot(std::ostream& log, std::ostream& boxes) {
  streams() = Streams{&log, &boxes};
  qAddPreRoutine(&startInNewApplication);
}

}  // namespace casesync::host
