// QuietView: a case transfer window's screen that shows nothing and answers
// every message box with its default button. For benchmarks and tools that
// drive a step without looking at the screen, where a recording view would
// grow with every case it counts. A view that keeps the log or the boxes
// somewhere overrides just those. Header only; one thread.
#pragma once

#include <string>

#include "transfer/UpDownChildView.h"

namespace casesync::testsupport {

class QuietView : public transfer::UpDownChildView {
 public:
  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override { return request.defaultAnswer; }
  void appendLog(const std::string&) override {}
  void clearLog() override {}
  void setLabel1(const std::string&) override {}
  void setLabel1Visible(bool) override {}
  void setLabel1Colour(transfer::LabelColour) override {}
  void setCountTip(const std::string&) override {}
  void setProgressMax(int) override {}
  void setProgress(int) override {}
  void setProgressVisible(bool) override {}
  void setConnectEnabled(bool) override {}
  void setConnectVisible(bool) override {}
  void setCursor(transfer::CursorShape) override {}
  void setTimerEnabled(bool) override {}
  void processMessages() override {}
  void closeWindow() override {}
};

}  // namespace casesync::testsupport
