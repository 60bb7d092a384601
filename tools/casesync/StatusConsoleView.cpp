/*
 * Each message box is echoed to the boxes stream as "[caption] text", warnings and errors are
 * flagged, and the request's default answer is returned.
 */
#include "StatusConsoleView.h"

namespace casesync::cli {

host::MessageAnswer StatusConsoleView::messageBox(const host::MessageBoxRequest& request) {
  boxes_ << "[" << request.caption << "] " << request.text << "\n";
  if (request.icon == host::MessageIcon::Warning || request.icon == host::MessageIcon::Error) complained_ = true;
  return request.defaultAnswer;
}

}  // namespace casesync::cli
