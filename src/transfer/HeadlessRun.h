// HeadlessRun: the case transfer window driven without a person — what
// `casesync run` does. The window is created and shown, its one-shot timer
// fires (when the window armed it), Connect is clicked unless the window
// closed itself or offers no Connect button, and the window is destroyed.
// The outcome says how far that got, as the exit status of the command; the
// summary says what each step of the run did.
//
// Borrows everything in the context; owns the window for the call.
// User-interface thread (the caller's).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "run/RunSummary.h"
#include "transfer/RunSteps.h"
#include "transfer/UpDownChild.h"

namespace casesync::transfer {

enum class RunOutcome : int {
  Completed = 0,              // the run reached its end and no step reported a failure
  ClosedBeforeRun = 1,        // failed pre-flight check, or no Connect button to click
  Interrupted = 2,            // an error ended the run or kept it from starting
  CompletedWithFailures = 3,  // the run reached its end; a step reported a failure in the log
};

using StepsFactory = std::function<std::unique_ptr<RunSteps>(TFormUpDownChild&)>;

struct HeadlessResult {
  RunOutcome outcome = RunOutcome::Interrupted;
  std::string error;  // the error that ended the run or kept it from starting, if any
  bool appServerMode = false;  // the window chose the application-server path
  run::RunSummary summary;     // empty when no run started
};

HeadlessResult runHeadless(const TFormUpDownChild::Context& context, const StepsFactory& makeSteps);

// The outcome of a window's session so far.
RunOutcome classifyRun(const TFormUpDownChild& window);

}  // namespace casesync::transfer
