/*
 * Drives the unit soak. It builds the hierarchy and loads the ledger of expected cases, then
 * starts the application server when there is one. Each fault run edits local cases, performs one
 * faulted run, edits again and performs a clean run; a last direct clean run ends the loop, and
 * the hierarchy is checked against the ledger. The pending cases are read before and after each
 * run, so the ledger records which path sent each case. Completed clean runs teach RunTimes, which
 * places kill and restart moments inside a run, and lost-link runs where the fault did not fire
 * teach how many statements each server kind receives.
 */
#include "UnitSoak.h"

#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AppServer.h"
#include "CaseLedger.h"
#include "FinalCheck.h"
#include "Hierarchy.h"
#include "HostEdits.h"
#include "Runs.h"
#include "fixtures/CaseGenerator.h"
#include "support/SqliteFile.h"

namespace casesync::soak {

namespace fs = std::filesystem;

namespace {

// Pending here means letter X or T, or a D case whose upload flag is still 1.
std::vector<std::string> pendingIds(const Hierarchy& h) {
  auto local = testsupport::openSqliteFile(h.localDb());
  auto c = local->query(
      "select 儿童内码 from Child where (数据状态 in ('X','T') or (数据状态='D' and 上传标志='1'))");
  std::vector<std::string> ids;
  while (c->next()) ids.push_back(c->text(0));
  return ids;
}

// How long a run takes, learnt from the clean runs: the fault moments are
// drawn from the time the run is expected to last, so that they land inside it.
struct RunTimes {
  // Both arrays are indexed by Mode, 0 for direct and 1 for the application server. The starting
  // values hold until a clean run of that mode completes.
  double base[2] = {0.1, 0.1};
  double perCase[2] = {0.003, 0.003};
  double expect(Mode m, std::int64_t pending) const {
    return base[int(m)] + perCase[int(m)] * static_cast<double>(pending);
  }
  // A run with fewer than 50 pending cases sets the fixed part; a larger run sets the per-case
  // part from the time beyond it. For example, a base of 0.5 s and 1000 pending cases done in 3.5
  // s give 0.003 s per case.
  void learn(Mode m, std::int64_t pending, double seconds) {
    if (pending < 50) base[int(m)] = seconds;
    else perCase[int(m)] = std::max(0.0, seconds - base[int(m)]) / static_cast<double>(pending);
  }
};

// The order matters, because faultRun casts a number to this type. Without an application server
// only 0 and 1 are drawn, so only LostLink and Kill occur.
enum class Fault { LostLink, Kill, AppServerRestart };

struct Tally {
  int injected = 0, fired = 0, survived = 0, cleanRuns = 0, cleanCompleted = 0;
  int lostLink = 0, killed = 0, restarted = 0;
};

const char* modeName(Mode m) { return m == Mode::Direct ? "direct" : "application server"; }

class UnitSoak {
 public:
  // Members start in declaration order, so h_ is ready before appServer_ and runs_ take its paths,
  // and ledger_ and random_ exist before host_ borrows them.
  explicit UnitSoak(const UnitSoakOptions& o)
      : o_(o), random_(o.seed), h_{fs::absolute(o.dir)}, withAppServer_(o.appserver != "none"),
        appServer_(o.appserver, h_.serverDb(), h_.logs() / "appserver.txt"),
        runs_(h_, o.casesync, withAppServer_ ? &appServer_ : nullptr), host_(ledger_, random_) {}

  bool run();

 private:
  void build();
  void editCases() {
    auto local = testsupport::openSqliteFile(h_.localDb());
    host_.edit(*local, o_.edits, ++round_);
  }
  // Uniform over 0 to n-1; n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  void noteSent(const std::vector<std::string>& before, Mode mode);
  bool cleanRun(Mode mode);
  void faultRun();
  RunReport lostLinkRun(std::int64_t pending, std::string& what);
  RunReport killOrRestartRun(Fault fault, Mode mode, std::int64_t pending, std::string& what);
  bool report() const;

  UnitSoakOptions o_;
  std::mt19937_64 random_;
  Hierarchy h_;
  bool withAppServer_;
  CaseLedger ledger_;
  AppServer appServer_;
  Runs runs_;
  HostEdits host_;
  RunTimes times_;
  Tally t_;
  std::map<std::string, int> linkStatements_;  // statements per server kind in the last lost-link run that completed
  // The pending count of that same run, used to scale its statement counts to the next run.
  std::int64_t linkPending_ = 0;
  int number_ = 0, round_ = 0;
};

void UnitSoak::build() {
  std::printf("soak: %zu cases, %d fault runs each followed by a clean run, seed %llu, in %s\n", o_.cases, o_.runs,
              static_cast<unsigned long long>(o_.seed), h_.root.c_str());
  h_.build(o_.cases, o_.seed);
  auto local = testsupport::openSqliteFile(h_.localDb());
  auto server = testsupport::openSqliteFile(h_.serverDb());
  // The ledger is loaded from both databases just after they are built, before any run or edit.
  ledger_.load(*local, *server, fixtures::padUnitCode(Hierarchy::kUnit));
}

// Notes which path sent the cases that were pending before a run and are in
// step after it.
void UnitSoak::noteSent(const std::vector<std::string>& before, Mode mode) {
  // A case that was pending before the run and is not pending after it is credited to this mode. A
  // case the run did not reach keeps its earlier path.
  const auto after = pendingIds(h_);
  const std::set<std::string> still(after.begin(), after.end());
  for (const auto& id : before)
    if (!still.count(id)) ledger_.cases().at(id).lastSentThroughAppServer = mode == Mode::AppServer;
}

bool UnitSoak::cleanRun(Mode mode) {
  const auto before = pendingIds(h_);
  const auto pending = static_cast<std::int64_t>(before.size());
  const RunReport r = runs_.clean(mode, ++number_);
  noteSent(before, mode);
  ++t_.cleanRuns;
  // Only a completed run updates the timing, so a failed or hung run cannot skew the fault
  // moments.
  if (r.exitCode == 0) {
    ++t_.cleanCompleted;
    times_.learn(mode, pending, r.seconds);
  }
  std::printf("  run %2d  clean, %-18s  %6lld pending  %6.1f s  exit %d%s\n", number_, modeName(mode),
              static_cast<long long>(pending), r.seconds, r.exitCode,
              r.exitCode == 0 ? "" : ("  <- did not complete, see " + r.log.string()).c_str());
  return r.exitCode == 0;
}

// The statement is drawn from those the run is expected to send, scaled
// from what the last such run sent with its pending cases.
RunReport UnitSoak::lostLinkRun(std::int64_t pending, std::string& what) {
  std::vector<std::pair<std::string, int>> expected;
  int total = 0;
  for (const char* kind : {"KvDown", "KvUp", Hierarchy::kLevelKey}) {
    const auto seen = linkStatements_.find(kind);
    // Before any usable lost-link run, each kind is assumed to receive 6 plus 2 statements per
    // pending case. After one, its counts are scaled by (pending + 1) / (linkPending_ + 1), with
    // at least 1. For example, 40 statements at 9 pending, with 19 pending now, give 80.
    const int n = seen == linkStatements_.end()
                      ? 6 + 2 * static_cast<int>(pending)
                      : std::max(1, static_cast<int>(seen->second * double(pending + 1) / double(linkPending_ + 1)));
    expected.emplace_back(kind, n);
    total += n;
  }
  // Draws one statement uniformly over all expected statements, then walks the kinds until the
  // draw falls inside one. For example, counts 10, 20 and 5 with a draw of 25 subtract 10 and land
  // at statement 15 of KvUp.
  int at = 1 + pick(total), k = 0;
  while (at > expected[k].second) at -= expected[k++].second;
  const std::string kind = expected[k].first;
  RunReport r = runs_.lostLink(kind, at, ++number_);
  what = "line to " + kind + " lost at statement " + std::to_string(at);
  if (r.faultFired) ++t_.lostLink;
  // Only a run that sent all its statements shows how many there are.
  if (!r.faultFired && !r.statements.empty()) {
    linkStatements_ = r.statements;
    linkPending_ = pending;
  }
  return r;
}

RunReport UnitSoak::killOrRestartRun(Fault fault, Mode mode, std::int64_t pending, std::string& what) {
  // The moment is uniform between zero and the expected duration for this mode and pending count;
  // expecting 2 s gives 0 to 2000 ms.
  const auto after = std::chrono::milliseconds(
      static_cast<long>(1000.0 * times_.expect(mode, pending) * std::uniform_real_distribution<>(0, 1)(random_)));
  if (fault == Fault::Kill) {
    RunReport r = runs_.killed(mode, after, ++number_);
    what = std::string("SIGKILL after ") + std::to_string(after.count()) + " ms (" + modeName(mode) + ")";
    if (r.faultFired) ++t_.killed;
    return r;
  }
  // A graceful stop and a kill are equally likely.
  const int sig = pick(2) ? SIGTERM : SIGKILL;
  RunReport r = runs_.appServerRestart(after, sig, ++number_);
  what = std::string("application server ") + (sig == SIGTERM ? "stopped" : "killed") + " after " +
         std::to_string(after.count()) + " ms and restarted";
  if (r.faultFired) ++t_.restarted;
  return r;
}

void UnitSoak::faultRun() {
  editCases();
  const auto before = pendingIds(h_);
  const auto pending = static_cast<std::int64_t>(before.size());
  const Fault fault = static_cast<Fault>(pick(withAppServer_ ? 3 : 2));
  Mode cleanMode = Mode::Direct;
  RunReport r;
  std::string what;
  ++t_.injected;
  if (fault == Fault::LostLink) {
    r = lostLinkRun(pending, what);
  } else {
    // A restart fault always uses application-server mode, and a kill uses it one time in three
    // when the server exists. The clean run after the fault uses the same mode.
    cleanMode = fault == Fault::AppServerRestart || (withAppServer_ && pick(3) == 0) ? Mode::AppServer : Mode::Direct;
    r = killOrRestartRun(fault, cleanMode, pending, what);
  }
  // A lost-link run is always direct, so cleanMode stays Direct for it.
  noteSent(before, cleanMode);
  std::printf("  run %2d  fault: %s; %6lld pending  %6.1f s  exit %d%s\n", number_, what.c_str(),
              static_cast<long long>(pending), r.seconds, r.exitCode, r.faultFired ? "" : "  (the run ended first)");
  editCases();
  const bool recovered = cleanRun(cleanMode);
  // A fault counts as survived only when the clean run after it completed. A fault that did not
  // fire counts towards neither total.
  if (r.faultFired) {
    ++t_.fired;
    if (recovered) ++t_.survived;
  }
}

bool UnitSoak::report() const {
  const CheckResult c = checkHierarchy(h_, ledger_);
  std::printf("faults injected %d, fired %d (lost line %d, SIGKILL %d, application server restarted %d), survived %d\n",
              t_.injected, t_.fired, t_.lostLink, t_.killed, t_.restarted, t_.survived);
  std::printf("clean runs completed %d of %d\n", t_.cleanCompleted, t_.cleanRuns);
  std::printf("cases checked %zu: lost %zu, duplicated %zu, wrong letter or flag %zu, where they must not be %zu\n",
              c.cases, c.lost, c.duplicated, c.wrongState, c.unexpected);
  for (const auto& e : c.examples) std::printf("  %s\n", e.c_str());
  std::printf("cases lost: %zu\n", c.lost);
  const bool ok = c.ok() && t_.survived == t_.fired && t_.cleanCompleted == t_.cleanRuns;
  std::printf("%s\n", ok ? "unit soak passed" : "unit soak FAILED");
  return ok;
}

bool UnitSoak::run() {
  if (!withAppServer_) std::printf("soak: without the application server (--appserver none)\n");
  build();
  if (withAppServer_) appServer_.start();
  for (int i = 0; i < o_.runs; ++i) faultRun();
  // A last direct run: the forwarding runs in direct mode only, and a run
  // after everything else must find nothing left to repair.
  cleanRun(Mode::Direct);
  // The application server is stopped before the check, so the check reads the databases after
  // every process has finished.
  if (withAppServer_) appServer_.stop(SIGTERM);
  return report();
}

}  // namespace

bool runUnitSoak(const UnitSoakOptions& options) { return UnitSoak(options).run(); }

}  // namespace casesync::soak
