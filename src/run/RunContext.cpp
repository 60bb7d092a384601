/*
 * Implements the run context's log helpers and local SQL. Each log line reaches the view through
 * appendLog, prefixed with the clock's current time where the variant asks. Each fail variant
 * writes the same line, marks the run as failed and passes the text to the summary, which trims it
 * and files it under the open step or the run.
 */
#include "run/RunContext.h"

#include <utility>

#include "text/DateTimeText.h"
#include "text/LogTimestamp.h"

namespace casesync::run {

RunContext::RunContext(db::Connection& local, StepView& view, host::HostServices& host, const text::Clock& clock,
                       std::filesystem::path hostDir)
    : local_(local), view_(view), host_(host), clock_(clock), hostDir_(std::move(hostDir)) {}

bool RunContext::ExecLocalSql(std::string_view sql) {
  try {
    local_.execute(sql);
    return true;
  } catch (...) {
    return false;
  }
}

std::string RunContext::timestamp() const { return text::logTimestamp(clock_.now()); }

void RunContext::logStamped(std::string_view text) { view_.appendLog(text::timestampedLine(clock_.now(), text)); }

void RunContext::logNote(std::string_view text) { view_.appendLog(std::string(text)); }

void RunContext::logEmpty() { view_.appendLog(std::string()); }

void RunContext::logTimeOnly(std::string_view text) {
  view_.appendLog(text::formatDateTime("HH:NN:SS", clock_.now()) + std::string(text));
}

void RunContext::failStamped(std::string_view text) {
  logStamped(text);
  noteStepFailure();
  summary_.failureLine(text);
}

void RunContext::failNote(std::string_view text) {
  logNote(text);
  noteStepFailure();
  summary_.failureLine(text);
}

void RunContext::failTimeOnly(std::string_view text) {
  logTimeOnly(text);
  noteStepFailure();
  summary_.failureLine(text);
}

}  // namespace casesync::run
