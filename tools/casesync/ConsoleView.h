// ConsoleView: the case transfer window's screen on a terminal, for
// `casesync run`. Message-log lines go to stdout exactly as the window shows
// them; message boxes go to stderr as "[caption] text" and are answered by
// the command line's choice (or their default button); when stderr is a
// terminal, the gauge becomes a progress line there with the counts and an
// estimate of the time left. Labels, cursor and buttons have no console form.
//
// One thread: the run's.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "transfer/UpDownChildView.h"

namespace casesync::cli {

enum class BoxAnswerPolicy { Default, Yes, No };

class ConsoleView final : public transfer::UpDownChildView {
 public:
  // `log` receives the message log, `boxes` the message boxes and, when
  // `progressLine` is set (it should be a terminal), the progress line.
  ConsoleView(std::ostream& log, std::ostream& boxes, BoxAnswerPolicy policy, bool progressLine);

  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override;
  void appendLog(const std::string& line) override;
  void clearLog() override {}
  void setLabel1(const std::string&) override {}
  void setLabel1Visible(bool) override {}
  void setLabel1Colour(transfer::LabelColour) override {}
  void setCountTip(const std::string& text) override;
  void setProgressMax(int maximum) override;
  void setProgress(int position) override;
  void setProgressVisible(bool visible) override;
  void setConnectEnabled(bool) override {}
  void setConnectVisible(bool) override {}
  void setCursor(transfer::CursorShape) override {}
  void setTimerEnabled(bool) override {}
  // Nothing waits for messages on a console; only the progress line is
  // brought up to date.
  void processMessages() override { drawProgress(false); }
  void closeWindow() override {}

 private:
  using Clock = std::chrono::steady_clock;

  void drawProgress(bool force);
  void eraseProgress();

  std::ostream& log_;
  std::ostream& err_;
  BoxAnswerPolicy policy_;
  bool progressEnabled_;
  bool progressVisible_ = false;
  bool progressDrawn_ = false;
  int max_ = 100;
  int position_ = 0;
  std::string countTip_;
  // Where the estimate starts: the first position seen after the gauge was
  // reset, and when.
  int startPosition_ = 0;
  Clock::time_point startTime_{};
  Clock::time_point lastDraw_{};
};

}  // namespace casesync::cli
