/*
 * Turns the transfer window's screen calls into terminal output: log lines go to the log stream,
 * and message boxes and a one-line progress gauge go to the other stream. Each log line or box
 * first erases the progress line, then redraws it with a forced draw, so no text lands inside the
 * bar. The gauge setters only store state and ask for an unforced redraw, which is throttled to
 * one every 100 ms. setProgress also records where and when the current phase began, which the
 * redraw uses for its time-left estimate.
 */
#include "ConsoleView.h"

#include <cstdio>

namespace casesync::cli {

namespace {

// A carriage return would move the cursor back over the "[caption]" prefix, so CRLF texts are cut
// down to plain line breaks.
std::string withoutCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// Minutes are not capped at 59: 125 gives "2:05" and 3700 gives "61:40".
std::string minutesSeconds(long long seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld", seconds / 60, seconds % 60);
  return buffer;
}

}  // namespace

ConsoleView::ConsoleView(std::ostream& log, std::ostream& boxes, BoxAnswerPolicy policy, bool progressLine)
    : log_(log), err_(boxes), policy_(policy), progressEnabled_(progressLine) {}

// Under the Default policy the box's default answer stands; Yes or No overrides it only for yes/no
// boxes, and every other button set is answered Ok.
host::MessageAnswer ConsoleView::messageBox(const host::MessageBoxRequest& request) {
  eraseProgress();
  // Flushing stdout first keeps earlier log lines ahead of the box when both streams share one
  // terminal.
  log_.flush();
  err_ << '[' << request.caption << "] " << withoutCarriageReturns(request.text) << '\n';
  host::MessageAnswer answer = request.defaultAnswer;
  if (request.buttons == host::MessageButtons::YesNo) {
    if (policy_ == BoxAnswerPolicy::Yes) answer = host::MessageAnswer::Yes;
    if (policy_ == BoxAnswerPolicy::No) answer = host::MessageAnswer::No;
    err_ << (answer == host::MessageAnswer::Yes ? "-> yes" : "-> no") << '\n';
  } else {
    answer = host::MessageAnswer::Ok;
  }
  err_.flush();
  // Forced, so the line erased above comes back at once despite the throttle.
  drawProgress(true);
  return answer;
}

void ConsoleView::appendLog(const std::string& line) {
  eraseProgress();
  log_ << line << '\n';
  log_.flush();
  drawProgress(true);
}

void ConsoleView::setCountTip(const std::string& text) {
  countTip_ = text;
  drawProgress(false);
}

void ConsoleView::setProgressMax(int maximum) {
  max_ = maximum;
  drawProgress(false);
}

void ConsoleView::setProgress(int position) {
  // A gauge set back restarts the estimate: a new phase has begun.
  if (position < position_ || startTime_ == Clock::time_point{}) {
    startPosition_ = position;
    startTime_ = Clock::now();
  }
  position_ = position;
  drawProgress(false);
}

void ConsoleView::setProgressVisible(bool visible) {
  if (!visible) eraseProgress();
  progressVisible_ = visible;
  drawProgress(true);
}

// Writes nothing unless a bar is on screen, so repeated calls are harmless.
void ConsoleView::eraseProgress() {
  if (!progressDrawn_) return;
  err_ << "\r\033[K";
  err_.flush();
  progressDrawn_ = false;
}

void ConsoleView::drawProgress(bool force) {
  // Returning when max_ is not positive also keeps the division below from dividing by zero.
  if (!progressEnabled_ || !progressVisible_ || max_ <= 0) return;
  const Clock::time_point now = Clock::now();
  // A terminal redrawn for every record would cost more than the records.
  if (!force && progressDrawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;

  // Clamped for display only: position 120 with max 100 shows 100/100.
  const int shown = position_ < 0 ? 0 : position_ > max_ ? max_ : position_;
  constexpr int kWidth = 30;
  // For example 40 of 160 gives 40*30/160 = 7 '#' and 23 '.'; the long long keeps shown*30 from
  // overflowing int.
  const int filled = static_cast<int>(static_cast<long long>(shown) * kWidth / max_);
  std::string line = "\r\033[K[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                     std::to_string(shown) + "/" + std::to_string(max_);
  const int done = position_ - startPosition_;
  if (done > 0 && position_ < max_) {
    const double elapsed = std::chrono::duration<double>(now - startTime_).count();
    // Seconds per unit so far times the units left, rounded: 20 units done in 10 s at position 60
    // of 100 gives 10/20*40 = 20, shown as "0:20".
    const auto left = static_cast<long long>(elapsed / done * (max_ - position_) + 0.5);
    line += "  ETA " + minutesSeconds(left);
  }
  if (!countTip_.empty()) line += "  " + countTip_;
  err_ << line;
  err_.flush();
  progressDrawn_ = true;
}

}  // namespace casesync::cli
