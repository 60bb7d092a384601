// TFormUpDownChild: the logic of the case transfer window.
//
// It holds the state that a synchronisation run and its steps share, the
// window's database objects (the host's local connection and the upper-level
// connection KVServer), the message log, and the lifecycle handlers. It talks
// to its screen only through UpDownChildView and reads the time from a Clock,
// so the same logic runs under Qt, on the console and in tests.
//
// Ownership: the window borrows the host's local connection, the view, the
// host services and the clock (all must outlive it); it owns KVServer and the
// run's steps. Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "db/ConfiguredConnection.h"
#include "db/Connection.h"
#include "entry/HostServices.h"
#include "text/Clock.h"
#include "transfer/RunSteps.h"
#include "transfer/UpDownChildView.h"

namespace casesync {

class TFormUpDownChild {
 public:
  static constexpr const char* kCaption = "儿童个案上传下载";

  struct Context {
    db::Connection& local;         // the host's connection: QChild, qChildJJ, QTemp
    UpDownChildView& view;
    HostServices& host;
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

  // --- shared services for the steps ------------------------------------
  // Runs one statement on the local database; true when it FAILED (the error is swallowed).
  bool ExecLocalSql(std::string_view sql);

  // Message log lines: timestamped ("date time" + text), bare note, empty line,
  // and time-only ("HH:MM:SS" + text, used by the application-server upload).
  void logStamped(std::string_view text);
  void logNote(std::string_view text);
  void logEmpty();
  void logTimeOnly(std::string_view text);
  // The timestamp prefix of a timestamped line, without the text.
  std::string timestamp() const;

  // A step that reported a failure in the log calls this, so that a headless
  // runner can tell a completed run from one with failures.
  void noteStepFailure() { stepFailed_ = true; }
  bool stepFailed() const { return stepFailed_; }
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

  db::Connection& local() { return ctx_.local; }
  db::ConfiguredConnection& KVServer() { return kvServer_; }
  UpDownChildView& view() { return ctx_.view; }
  HostServices& host() { return ctx_.host; }
  const text::Clock& clock() const { return ctx_.clock; }
  const std::filesystem::path& hostDir() const { return ctx_.hostDir; }
  const ShareData& shareData() const { return *shareData_; }
  const std::string& unitCode() const { return shareData_->unitCode; }

  // --- state shared by the run and its steps -----------------------------
  bool UploadAllowed = false;
  text::LocalDateTime LastDownTime{};
  text::LocalDateTime ServerTime{};
  std::string PaddedUnitCode;
  std::string UnitCodePattern;
  bool LongUnitCode = false;
  std::string ConnectMode;
  int MaxCount = 1000;
  std::string ServerTimeText;  // application-server time text, set by its download

 private:
  // The window remembers what it showed where its own logic reads it back.
  void setLabel1Caption(std::string caption);
  void showConnect(bool visible);
  void setConnectEnabled(bool enabled);
  void armTimer();

  Context ctx_;
  const ShareData* shareData_ = nullptr;
  db::ConfiguredConnection kvServer_;
  std::unique_ptr<RunSteps> steps_;
  bool stepFailed_ = false;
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

}  // namespace casesync
