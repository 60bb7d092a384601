#include "ui/ApplicationScope.h"

#include <clocale>
#include <stdexcept>

#include <QThread>

namespace casesync::ui {

ApplicationScope::ApplicationScope() {
  QCoreApplication* existing = QCoreApplication::instance();
  if (!existing) {
    if (const char* locale = std::setlocale(LC_ALL, nullptr)) hostLocale_ = locale;
    application_ = std::make_unique<QApplication>(argc_, argv_);
    // Qt switched to the environment's locale; numbers read and written
    // with the C library must not pick up a decimal comma from it.
    std::setlocale(LC_NUMERIC, "C");
    return;
  }
  if (!qobject_cast<QApplication*>(existing))
    throw std::runtime_error("the host runs a QCoreApplication or QGuiApplication; its windows need a QApplication");
  // Widgets live on the thread of the application; called from elsewhere
  // they would corrupt the host's own windows.
  if (existing->thread() != QThread::currentThread())
    throw std::runtime_error("called on a thread other than the host's user-interface thread");
}

ApplicationScope::~ApplicationScope() {
  if (!application_) return;
  application_.reset();
  if (!hostLocale_.empty()) std::setlocale(LC_ALL, hostLocale_.c_str());
}

}  // namespace casesync::ui
