// Dialogs: the modal message boxes of the exchange, as the logic asks for
// them. The Qt views show real boxes owned by the current window; the console
// view prints them and answers from the command line; tests answer from a
// script. Called on the user-interface thread only.
#pragma once

#include <string>

namespace casesync::host {

enum class MessageIcon { Information, Warning, Error, Question, None };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest {
  std::string text;
  std::string caption;  // "提示", "警告", "错误", or a window's caption
  MessageIcon icon = MessageIcon::Information;
  MessageButtons buttons = MessageButtons::Ok;
  MessageAnswer defaultAnswer = MessageAnswer::Ok;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MessageAnswer messageBox(const MessageBoxRequest& request) = 0;

  // Convenience for the common one-button box.
  void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    messageBox(MessageBoxRequest{text, caption, icon, MessageButtons::Ok, MessageAnswer::Ok});
  }
};

}  // namespace casesync::host
