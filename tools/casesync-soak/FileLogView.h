// FileLogView: the case transfer window's screen for a run inside the soak —
// message-log lines and message boxes go to a file, every box gets its
// default button, and the rest of the screen is not drawn. Header only.
// Borrows the stream; one thread.
#pragma once

#include <ostream>
#include <string>

#include "transfer/UpDownChildView.h"

namespace casesync::soak {

class FileLogView final : public UpDownChildView {
 public:
  explicit FileLogView(std::ostream& out) : out_(out) {}
  MessageAnswer messageBox(const MessageBoxRequest& r) override {
    out_ << "[" << r.caption << "] " << r.text << "\n";
    return r.defaultAnswer;
  }
  void appendLog(const std::string& line) override { out_ << line << "\n"; }
  void clearLog() override {}
  void setLabel1(const std::string&) override {}
  void setLabel1Visible(bool) override {}
  void setLabel1Colour(LabelColour) override {}
  void setCountTip(const std::string&) override {}
  void setProgressMax(int) override {}
  void setProgress(int) override {}
  void setProgressVisible(bool) override {}
  void setConnectEnabled(bool) override {}
  void setConnectVisible(bool) override {}
  void setCursor(CursorShape) override {}
  void setTimerEnabled(bool) override {}
  void processMessages() override {}
  void closeWindow() override {}

 private:
  std::ostream& out_;
};

}  // namespace casesync::soak
