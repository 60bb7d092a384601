/*
 * Drives a transfer window through show, its timer and Connect in the order a user's session
 * takes, then reads the window's flags to classify how far the run got and copies out its error,
 * mode and summary.
 */
#include "transfer/HeadlessRun.h"

#include <exception>

namespace casesync::transfer {

RunOutcome classifyRun(const TFormUpDownChild& window) {
  // A run that never started is a self-close when the window recorded no error, and an
  // interruption when it did.
  if (!window.runStarted())
    return window.lastError().empty() ? RunOutcome::ClosedBeforeRun : RunOutcome::Interrupted;
  if (!window.runCompleted()) return RunOutcome::Interrupted;
  return window.stepFailed() ? RunOutcome::CompletedWithFailures : RunOutcome::Completed;
}

HeadlessResult runHeadless(const TFormUpDownChild::Context& context, const StepsFactory& makeSteps) {
  HeadlessResult result;
  try {
    TFormUpDownChild window(context);
    window.setSteps(makeSteps(window));
    // Each handler runs through the window's dispatch; the timer runs only if showing armed it,
    // and Connect only if the window stayed open and offers it.
    window.dispatch([&] { window.FormShow(); });
    if (window.timerArmed()) window.dispatch([&] { window.Timer1Timer(); });
    if (!window.closeRequested() && window.connectAvailable())
      window.dispatch([&] { window.BitBtnConServerClick(); });
    result.outcome = classifyRun(window);
    result.error = window.lastError();
    // A ConnectMode of "1" marks the application-server path.
    result.appServerMode = window.run().state.ConnectMode == "1";
    result.summary = window.run().summary().summary();
  } catch (const std::exception& e) {
    // Raised before the window's error hook was installed: creation or the
    // first step of showing. The host would have received it.
    result.outcome = RunOutcome::Interrupted;
    result.error = e.what();
  }
  return result;
}

}  // namespace casesync::transfer
