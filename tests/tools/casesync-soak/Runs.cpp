/*
 * Performs one synchronisation of the unit and reports its exit code, its duration, whether the
 * fault fired, and where its log is. Each way first rewrites the configuration, because the
 * connection mode is read from it when the run starts. Three ways start `casesync run` as a child
 * process in the host folder. lostLink instead forks the soak and runs the transfer in the child
 * through a LinkCuttingHost. A run that is still going after kRunLimit is killed and reported as
 * -1.
 */
#include "Runs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "ChildProcess.h"
#include "FileLogView.h"
#include "LinkCuttingHost.h"
#include "db/Connection.h"
#include "host/ConfigHostServices.h"
#include "transfer/HeadlessRun.h"
#include "text/SystemClock.h"
#include "transfer/ProductionSteps.h"

namespace casesync::soak {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Waits up to kRunLimit for the child's status. If the run is still going, it is sent SIGKILL and
// reaped within ten seconds, and -1 marks it as hung rather than giving a real exit code.
int finish(ChildProcess& p) {
  if (auto status = p.wait(kRunLimit)) return *status;
  p.signal(SIGKILL);
  p.wait(milliseconds(10000));
  return -1;  // hung
}

}  // namespace

Runs::Runs(const Hierarchy& hierarchy, fs::path casesync, AppServer* appServer)
    : hierarchy_(hierarchy), casesync_(std::move(casesync)), appServer_(appServer) {}

fs::path Runs::logFor(int number, const std::string& kind) const {
  char name[64];
  // For example, number 3 with kind "clean" gives logs/run-03-clean.txt. snprintf cuts off a name
  // longer than 63 characters.
  std::snprintf(name, sizeof name, "run-%02d-%s.txt", number, kind.c_str());
  return hierarchy_.logs() / name;
}

std::vector<std::string> Runs::command() const {
  return {casesync_.string(), "run", "--host-dir", hierarchy_.host().string(), "--unit", hierarchy_.unit};
}

RunReport Runs::clean(Mode mode, int number) {
  // Without an application server the port written is 0.
  hierarchy_.writeConfig(mode, appServer_ ? appServer_->port() : 0);
  RunReport r;
  r.log = logFor(number, mode == Mode::Direct ? "clean" : "clean-appserver");
  const auto start = Clock::now();
  ChildProcess run(command(), hierarchy_.host(), r.log);
  r.exitCode = finish(run);
  r.seconds = since(start);
  return r;
}

RunReport Runs::killed(Mode mode, milliseconds after, int number) {
  hierarchy_.writeConfig(mode, appServer_ ? appServer_->port() : 0);
  RunReport r;
  r.log = logFor(number, mode == Mode::Direct ? "killed" : "killed-appserver");
  const auto start = Clock::now();
  ChildProcess run(command(), hierarchy_.host(), r.log);
  // wait returns no status while the run is still going at `after`, and only then is it killed. So
  // faultFired stays false when the run ended before the chosen moment.
  if (!run.wait(after)) {
    run.signal(SIGKILL);
    r.faultFired = true;
  }
  r.exitCode = finish(run);
  r.seconds = since(start);
  return r;
}

RunReport Runs::appServerRestart(milliseconds after, int stopSignal, int number) {
  hierarchy_.writeConfig(Mode::AppServer, appServer_->port());
  RunReport r;
  r.log = logFor(number, "appserver-restart");
  const auto start = Clock::now();
  ChildProcess run(command(), hierarchy_.host(), r.log);
  // The run keeps going while the application server is stopped, given 300 ms, and started again.
  // finish then waits for the run itself.
  if (!run.wait(after)) {
    r.faultFired = true;
    appServer_->stop(stopSignal);
    std::this_thread::sleep_for(milliseconds(300));
    appServer_->start();
  }
  r.exitCode = finish(run);
  r.seconds = since(start);
  return r;
}

RunReport Runs::lostLink(const std::string& serverKind, int nth, int number) {
  hierarchy_.writeConfig(Mode::Direct, appServer_ ? appServer_->port() : 0);
  RunReport r;
  r.log = logFor(number, "lost-link");
  // The forked child writes each server kind's statement count to this side file, because its
  // tally lives in the child's own memory and never reaches the parent.
  const fs::path statementsFile = r.log.string() + ".statements";
  const auto start = Clock::now();
  // Flushing before fork keeps buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The child is the host process of this run: the run's files land in the
    // host folder as they do for `casesync run`.
    int code = 2;
    LinkTally tally;
    try {
      // The child leaves through _exit on every path, which skips the destructors and exit
      // handlers that belong to the soak process.
      if (::chdir(hierarchy_.host().c_str()) != 0) ::_exit(2);
      std::ofstream log(r.log, std::ios::app);
      log << "lost connection to " << serverKind << " at its statement " << nth << "\n";
      {
        auto local = db::openConnection("Provider=SQLite;Data Source=local.db");
        FileLogView view(log);
        host::ConfigHostServices config(".", host::ShareData{Hierarchy::kUnit, 0});
        LinkCuttingHost host(config, serverKind, nth, tally);
        const text::SystemClock clock;
        const transfer::HeadlessResult result = transfer::runHeadless({*local, view, host, clock, "."}, transfer::makeProductionSteps);
        code = static_cast<int>(result.outcome);
        if (!result.error.empty()) log << "error: " << result.error << "\n";
        // The block's objects are destroyed before the tally is read below, because a wrapped
        // connection adds to the tally only when it is released.
        local->close();
      }
      log << "outcome " << code << (tally.fired ? ", the connection was lost" : ", the fault did not fire") << "\n";
      std::ofstream counts(statementsFile);
      for (const auto& [kind, n] : tally.statements) counts << kind << " " << n << "\n";
    } catch (const std::exception& e) {
      std::fprintf(stderr, "lost-link run: %s\n", e.what());
    }
    std::fflush(nullptr);
    ::_exit(code + (tally.fired ? 16 : 0));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child encodes its outcome plus 16 when the fault fired. For example, outcome 0 with the
  // fault gives 16, which decodes back to 0 with faultFired set. Codes of 64 and above pass
  // through unchanged.
  const int code = exitCodeOf(status);
  r.faultFired = code >= 16 && code < 64;
  r.exitCode = r.faultFired ? code - 16 : code;
  r.seconds = since(start);
  std::ifstream counts(statementsFile);
  std::string kind;
  // A missing or short file leaves statements empty or partial. lostLinkRun then keeps its earlier
  // counts.
  for (int n; counts >> kind >> n;) r.statements[kind] = n;
  return r;
}

}  // namespace casesync::soak
