// TFormUpDownChild: the logic of the case transfer window.
//
// It holds the lifecycle handlers and the run context (run/RunContext.h) that
// a synchronisation run and its steps share: the run's state, the host's
// local connection, the upper-level connection KVServer and the message log.
// It talks to its screen only through UpDownChildView and reads the time
// from a Clock, so the same logic runs under Qt, on the console and in tests.
//
// Ownership: the window borrows the host's local connection, the view, the
// host services and the clock (all must outlive it); it owns the run context
// and the run's steps. Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "db/Connection.h"
#include "host/HostServices.h"
#include "run/RunContext.h"
#include "text/Clock.h"
#include "transfer/RunSteps.h"
#include "transfer/UpDownChildView.h"

namespace casesync::transfer {

class TFormUpDownChild {
 public:
  static constexpr const char* kCaption = run::kWindowCaption;

  struct Context {
    db::Connection& local;         // the host's connection: QChild, qChildJJ, QTemp
    UpDownChildView& view;
    host::HostServices& host;
    const text::Clock& clock;
    std::filesystem::path hostDir; // folder of the host program: INI/KVINI.ini, txt/
  };

  explicit TFormUpDownChild(Context context);
  ~TFormUpDownChild();  // FormDestroy
  TFormUpDownChild(const TFormUpDownChild&) = delete;
  TFormUpDownChild& operator=(const TFormUpDownChild&) = delete;

  // The run's steps; installed by whoever creates the window (production
  // wiring or a test), before the Connect button can be clicked.
  void setSteps(std::unique_ptr<RunSteps> steps);

  // --- lifecycle and event handlers -------------------------------------
  void FormCreate();            // called by the constructor
  void FormShow();
  void Timer1Timer();
  bool Check();                 // pre-flight data check; true = passed
  void BitBtnConServerClick();  // one synchronisation run
  void BitBtnCloseClick();
  // The error hook: an error no handler caught. Shows the network message
  // when the text contains "socket error", drops anything else.
  void AppException(std::string_view errorText);

  // Runs one event handler the way the window's message loop does: once the
  // window is shown (the error hook installed), an error the handler lets
  // through ends the handler and goes to AppException; before that it goes
  // on to the caller, as errors of creation and showing reach the host.
  template <class Handler>
  void dispatch(Handler&& handler);

  // --- what the steps see -------------------------------------------------
  // The run's state and services, handed to the steps; the window reads and
  // sets the state like any step.
  run::RunContext& run() { return run_; }
  const run::RunContext& run() const { return run_; }

  // A step reported a failure in the log (see run::RunContext::noteStepFailure).
  bool stepFailed() const { return run_.stepFailed(); }
  // True once BitBtnConServerClick ran to its end (step 10).
  bool runCompleted() const { return runCompleted_; }
  // True when the window asked to be closed (failed check or close button).
  bool closeRequested() const { return closeRequested_; }
  // True once BitBtnConServerClick has begun.
  bool runStarted() const { return runStarted_; }
  // Timer1 is switched on and has not fired yet.
  bool timerArmed() const { return timerArmed_; }
  // BitBtnConServer is visible and enabled, so a click would start a run.
  bool connectAvailable() const { return connectVisible_ && connectEnabled_; }
  // Text of the last error that reached the error hook; empty when none did.
  const std::string& lastError() const { return lastError_; }

  UpDownChildView& view() { return ctx_.view; }
  host::HostServices& host() { return ctx_.host; }

 private:
  // The window remembers what it showed where its own logic reads it back.
  void setLabel1Caption(std::string caption);
  void showConnect(bool visible);
  void setConnectEnabled(bool enabled);
  void armTimer();

  Context ctx_;
  run::RunContext run_;
  run::RunState& state_ = run_.state;
  std::unique_ptr<RunSteps> steps_;
  bool runCompleted_ = false;
  bool closeRequested_ = false;
  bool timerArmed_ = false;
  bool runStarted_ = false;
  bool errorHookInstalled_ = false;
  bool connectVisible_ = true;
  bool connectEnabled_ = true;
  std::string label1Caption_;
  std::string lastError_;
};

template <class Handler>
void TFormUpDownChild::dispatch(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& e) {
    if (!errorHookInstalled_) throw;
    AppException(e.what());
  } catch (...) {
    if (!errorHookInstalled_) throw;
    AppException("unknown error");
  }
}

}  // namespace casesync::transfer
