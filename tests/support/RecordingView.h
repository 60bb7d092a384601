// RecordingView: the case transfer window's screen for tests. It keeps what
// the window logic shows — every message-log line, Label1, the counter, the
// gauge, the buttons, the cursor, the timer — and the order in which it was
// shown, and answers message boxes from a script the test writes beforehand.
//
// A box that finds the script empty gets its default button, the way a user
// pressing Enter would, and is still recorded. Owned by the test; the window
// borrows it. One thread.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/UpDownChildView.h"

namespace casesync::testsupport {

class RecordingView : public transfer::UpDownChildView {
 public:
  // --- what the screen shows now ------------------------------------------
  const std::vector<std::string>& log() const { return log_; }
  std::string logText() const;  // the lines joined with "\n"
  // True when some line of the log contains `fragment`.
  bool logContains(std::string_view fragment) const;

  const std::string& label1() const { return label1_; }
  bool label1Visible() const { return label1Visible_; }
  transfer::LabelColour label1Colour() const { return label1Colour_; }
  const std::string& countTip() const { return countTip_; }
  int progressMax() const { return progressMax_; }
  int progress() const { return progress_; }
  bool progressVisible() const { return progressVisible_; }
  bool connectEnabled() const { return connectEnabled_; }
  bool connectVisible() const { return connectVisible_; }
  transfer::CursorShape cursor() const { return cursor_; }
  bool timerEnabled() const { return timerEnabled_; }
  bool closed() const { return closed_; }
  int processMessagesCalls() const { return processMessagesCalls_; }

  // Every change in order, as short texts: "log:<line>", "label1:<caption>",
  // "label1.visible:1", "label1.colour:red", "count:<text>", "progress.max:252",
  // "progress:3", "progress.visible:0", "connect.enabled:0",
  // "connect.visible:0", "cursor:sqlwait", "timer:1", "close", "box:<text>".
  // processMessages is not listed (see processMessagesCalls).
  const std::vector<std::string>& events() const { return events_; }
  void clearEvents() { events_.clear(); }

  // --- message boxes --------------------------------------------------------
  // Answers for the next boxes, first in first out.
  void scriptAnswers(std::initializer_list<host::MessageAnswer> answers);
  const std::vector<host::MessageBoxRequest>& boxes() const { return boxes_; }

  // --- UpDownChildView -----------------------------------------------------
  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override;
  void appendLog(const std::string& line) override;
  void clearLog() override;
  void setLabel1(const std::string& caption) override;
  void setLabel1Visible(bool visible) override;
  void setLabel1Colour(transfer::LabelColour colour) override;
  void setCountTip(const std::string& text) override;
  void setProgressMax(int maximum) override;
  void setProgress(int position) override;
  void setProgressVisible(bool visible) override;
  void setConnectEnabled(bool enabled) override;
  void setConnectVisible(bool visible) override;
  void setCursor(transfer::CursorShape shape) override;
  void setTimerEnabled(bool enabled) override;
  void processMessages() override { ++processMessagesCalls_; }
  void closeWindow() override;

 private:
  std::vector<std::string> log_;
  std::string label1_;
  bool label1Visible_ = false;  // Label1 starts hidden
  transfer::LabelColour label1Colour_ = transfer::LabelColour::Normal;
  std::string countTip_;
  int progressMax_ = 100;
  int progress_ = 0;
  bool progressVisible_ = false;  // hidden until a run
  bool connectEnabled_ = true;
  bool connectVisible_ = true;
  transfer::CursorShape cursor_ = transfer::CursorShape::Default;
  bool timerEnabled_ = false;
  bool closed_ = false;
  int processMessagesCalls_ = 0;
  std::vector<std::string> events_;
  std::deque<host::MessageAnswer> script_;
  std::vector<host::MessageBoxRequest> boxes_;
};

}  // namespace casesync::testsupport
