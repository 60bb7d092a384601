// ApplicationScope: the QApplication one call of an entry point runs in.
//
// A host built on Qt already has one, on its user-interface thread, and the
// plug-in's windows join it. A host without Qt has none: the scope then
// makes one for the call and removes it when the call returns, so nothing of
// the plug-in stays behind in the host between calls. That includes the C
// locale, which QApplication sets from the environment: the host's is put
// back afterwards, and numbers keep the "C" form while the call runs.
//
// Owns the application it made (never the host's). Made and destroyed on the
// host's user-interface thread.
#pragma once

#include <memory>
#include <string>

#include <QApplication>

namespace casesync::ui {

class ApplicationScope {
 public:
  // Throws std::runtime_error when the process has a QCoreApplication that
  // cannot show widgets, or has its QApplication on another thread.
  ApplicationScope();
  ~ApplicationScope();
  ApplicationScope(const ApplicationScope&) = delete;
  ApplicationScope& operator=(const ApplicationScope&) = delete;

 private:
  // QApplication keeps references to these for its whole life.
  int argc_ = 1;
  char programName_[9] = "casesync";
  char* argv_[2] = {programName_, nullptr};
  std::string hostLocale_;
  std::unique_ptr<QApplication> application_;
};

}  // namespace casesync::ui
