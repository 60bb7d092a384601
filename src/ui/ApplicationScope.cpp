#include "ui/ApplicationScope.h"

#include <stdexcept>

#include <QThread>

namespace casesync::ui {

ApplicationScope::ApplicationScope() {
  QCoreApplication* existing = QCoreApplication::instance();
  if (!existing) {
    application_ = std::make_unique<QApplication>(argc_, argv_);
    return;
  }
  if (!qobject_cast<QApplication*>(existing))
    throw std::runtime_error("the host runs a QCoreApplication or QGuiApplication; its windows need a QApplication");
  // Widgets live on the thread of the application; called from elsewhere
  // they would corrupt the host's own windows.
  if (existing->thread() != QThread::currentThread())
    throw std::runtime_error("called on a thread other than the host's user-interface thread");
}

ApplicationScope::~ApplicationScope() = default;

}  // namespace casesync::ui
