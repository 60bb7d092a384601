// RunContext: everything a step of a synchronisation run may use, and
// nothing of the window around it — the run's state (RunState), the message
// log and its failure mark, the run's summary (RunRecorder), the step-facing
// screen (StepView: gauge, message boxes, let pending messages run), the
// host's local connection, the upper-level connection KVServer, the host
// services, the clock and the host program's folder.
//
// It lives in a folder of its own, below the steps and above the host
// contracts, because it is neither a contract the host fulfils (src/host) nor
// part of the window (src/transfer): the window owns one and hands it to the
// steps; a step needs nothing of the window beyond it.
//
// Ownership: borrows the local connection, the view, the host services and
// the clock (all must outlive it); owns the state, the summary and KVServer.
// User-interface thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "db/ConfiguredConnection.h"
#include "db/Connection.h"
#include "host/HostServices.h"
#include "run/RunState.h"
#include "run/RunSummary.h"
#include "run/StepView.h"
#include "text/Clock.h"

namespace casesync::run {

// The case transfer window's caption, which the steps' message boxes carry too.
inline constexpr const char* kWindowCaption = "儿童个案上传下载";

class RunContext {
 public:
  RunContext(db::Connection& local, StepView& view, host::HostServices& host, const text::Clock& clock,
             std::filesystem::path hostDir);
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  RunState state;

  // --- services --------------------------------------------------------------
  db::Connection& local() { return local_; }          // QChild, qChildJJ, QTemp
  db::ConfiguredConnection& KVServer() { return kvServer_; }
  StepView& view() { return view_; }
  host::HostServices& host() { return host_; }
  const text::Clock& clock() const { return clock_; }
  const std::filesystem::path& hostDir() const { return hostDir_; }  // INI/KVINI.ini, txt/
  // The statement trace a command asked for, or null (borrowed: it must
  // outlive the context). Set before the run starts; KVServer and every
  // connection a step opens report to it.
  void traceTo(db::StatementTrace* trace) {
    trace_ = trace;
    kvServer_.traceTo(trace);
  }
  db::StatementTrace* trace() const { return trace_; }
  // The running unit's code from the host's shared data, not padded.
  const std::string& unitCode() const { return host_.GetShareData().unitCode; }

  // Runs one statement on the local database; true when it ran. The error
  // itself is dropped: the caller says in the log what did not happen.
  bool ExecLocalSql(std::string_view sql);

  // --- the message log ---------------------------------------------------------
  // Timestamped ("date time" + text), bare note, empty line, and time-only
  // ("HH:MM:SS" + text, used by the application-server upload).
  void logStamped(std::string_view text);
  void logNote(std::string_view text);
  void logEmpty();
  void logTimeOnly(std::string_view text);
  // The timestamp prefix of a timestamped line, without the text.
  std::string timestamp() const;

  // A step that reports a failure in the log marks the run, so that a
  // headless runner can tell a completed run from one with failures.
  void noteStepFailure() { stepFailed_ = true; }
  bool stepFailed() const { return stepFailed_; }
  // The usual pair: the failure's line in the log, then the mark; the line
  // joins the summary too.
  void failStamped(std::string_view text);
  void failNote(std::string_view text);
  void failTimeOnly(std::string_view text);

  // What the run did, step by step (see run/RunSummary.h).
  RunRecorder& summary() { return summary_; }
  const RunRecorder& summary() const { return summary_; }

 private:
  db::Connection& local_;
  StepView& view_;
  host::HostServices& host_;
  const text::Clock& clock_;
  db::StatementTrace* trace_ = nullptr;
  std::filesystem::path hostDir_;
  db::ConfiguredConnection kvServer_;
  bool stepFailed_ = false;
  RunRecorder summary_;
};

}  // namespace casesync::run
