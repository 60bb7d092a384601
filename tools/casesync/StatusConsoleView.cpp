#include "StatusConsoleView.h"

namespace casesync::cli {

MessageAnswer StatusConsoleView::messageBox(const MessageBoxRequest& request) {
  boxes_ << "[" << request.caption << "] " << request.text << "\n";
  if (request.icon == MessageIcon::Warning || request.icon == MessageIcon::Error) complained_ = true;
  return request.defaultAnswer;
}

}  // namespace casesync::cli
