/*
 * Each view call stores its latest value in a field and appends a short tagged string to events_.
 * Tests can then check both the final screen state and the order of every change. The log and the
 * message boxes also keep lists of their own. Message boxes take scripted answers in order and
 * fall back to the request's default answer once the script runs out.
 */
#include "support/RecordingView.h"

namespace casesync::testsupport {

namespace {
// Booleans appear in event strings as "1" or "0", for example "timer:1".
const char* flag(bool b) { return b ? "1" : "0"; }
}  // namespace

std::string RecordingView::logText() const {
  std::string all;
  for (const auto& line : log_) {
    // Lines are joined with '\n' and no trailing newline; an empty log gives an empty string.
    if (!all.empty()) all += '\n';
    all += line;
  }
  return all;
}

bool RecordingView::logContains(std::string_view fragment) const {
  // Each line is searched on its own, so a fragment that spans two lines is not found.
  for (const auto& line : log_)
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

void RecordingView::scriptAnswers(std::initializer_list<host::MessageAnswer> answers) {
  // Answers are appended, so they queue behind any earlier answers not yet used.
  script_.insert(script_.end(), answers.begin(), answers.end());
}

host::MessageAnswer RecordingView::messageBox(const host::MessageBoxRequest& request) {
  // The box is recorded whether its answer comes from the script or from the default.
  boxes_.push_back(request);
  events_.push_back("box:" + request.text);
  if (script_.empty()) return request.defaultAnswer;
  host::MessageAnswer answer = script_.front();
  script_.pop_front();
  return answer;
}

void RecordingView::appendLog(const std::string& line) {
  log_.push_back(line);
  events_.push_back("log:" + line);
}

void RecordingView::clearLog() {
  // Only log_ is emptied; the earlier "log:" events remain in events_, followed by the "log.clear"
  // marker.
  log_.clear();
  events_.push_back("log.clear");
}

void RecordingView::setLabel1(const std::string& caption) {
  label1_ = caption;
  events_.push_back("label1:" + caption);
}

void RecordingView::setLabel1Visible(bool visible) {
  label1Visible_ = visible;
  events_.push_back(std::string("label1.visible:") + flag(visible));
}

void RecordingView::setLabel1Colour(transfer::LabelColour colour) {
  label1Colour_ = colour;
  // Any colour other than Red is recorded as "normal".
  events_.push_back(colour == transfer::LabelColour::Red ? "label1.colour:red" : "label1.colour:normal");
}

void RecordingView::setCountTip(const std::string& text) {
  countTip_ = text;
  events_.push_back("count:" + text);
}

void RecordingView::setProgressMax(int maximum) {
  progressMax_ = maximum;
  events_.push_back("progress.max:" + std::to_string(maximum));
}

void RecordingView::setProgress(int position) {
  progress_ = position;
  events_.push_back("progress:" + std::to_string(position));
}

void RecordingView::setProgressVisible(bool visible) {
  progressVisible_ = visible;
  events_.push_back(std::string("progress.visible:") + flag(visible));
}

void RecordingView::setConnectEnabled(bool enabled) {
  connectEnabled_ = enabled;
  events_.push_back(std::string("connect.enabled:") + flag(enabled));
}

void RecordingView::setConnectVisible(bool visible) {
  connectVisible_ = visible;
  events_.push_back(std::string("connect.visible:") + flag(visible));
}

void RecordingView::setCursor(transfer::CursorShape shape) {
  cursor_ = shape;
  // Wait is recorded as "wait", SqlWait as "sqlwait", and any other shape as "default".
  const char* name = shape == transfer::CursorShape::Wait ? "wait" : shape == transfer::CursorShape::SqlWait ? "sqlwait" : "default";
  events_.push_back(std::string("cursor:") + name);
}

void RecordingView::setTimerEnabled(bool enabled) {
  timerEnabled_ = enabled;
  events_.push_back(std::string("timer:") + flag(enabled));
}

void RecordingView::closeWindow() {
  // Closing only sets the flag and records the event; no other state changes.
  closed_ = true;
  events_.push_back("close");
}

}  // namespace casesync::testsupport
