/*
 * beginStep appends a new StepSummary and marks it open. Failure lines go to the open step, or to
 * the run when none is open, and counts reach only the open step.
 */
#include "run/RunSummary.h"

#include <utility>

#include "text/Blanks.h"

namespace casesync::run {

void RunRecorder::beginStep(std::string_view step, std::string_view level) {
  StepSummary opened;
  opened.step = step;
  opened.level = level;
  summary_.steps.push_back(std::move(opened));
  open_ = true;
}

void RunRecorder::failureLine(std::string_view text) {
  std::string line(text::trimmed(text));
  if (open_)
    summary_.steps.back().failures.push_back(std::move(line));
  else
    summary_.failures.push_back(std::move(line));
}

void RunRecorder::count(std::int64_t StepSummary::*counter, std::int64_t n) {
  if (open_) summary_.steps.back().*counter += n;
}

}  // namespace casesync::run
