#include "Autopilot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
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
      driveStatusWindow(*modal);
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

  void driveStatusWindow(QWidget& window) {
    if (driving_) return;
    driving_ = true;
    // The query may show a box, which a later tick answers: it runs from the
    // window's own loop, not inside this tick.
    QPointer<QWidget> alive(&window);
    QMetaObject::invokeMethod(&window, [this, alive] {
      if (!alive) return;
      auto* query = alive->findChild<QAbstractButton*>(QStringLiteral("BitBtnQuery"));
      if (query && query->isVisible() && query->isEnabled()) query->click();
      if (!alive) return;
      *streams().log << alive->windowTitle().toStdString() << '\n';
      if (auto* grid = alive->findChild<QTableWidget*>(QStringLiteral("DBGrid"))) {
        for (int r = 0; r < grid->rowCount(); ++r) {
          for (int c = 0; c < grid->columnCount(); ++c)
            *streams().log << (c ? "\t" : "") << (grid->item(r, c) ? grid->item(r, c)->text().toStdString() : "");
          *streams().log << '\n';
        }
      }
      click(*alive, "BitBtnClose");
      driving_ = false;
    }, Qt::QueuedConnection);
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
