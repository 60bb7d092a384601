/*
 * Drives the county soak. build creates the shared county server with one row per unit, builds
 * each unit's local database, loads the ledger and may start the application server. run then
 * repeats parallel rounds (choose modes, edit, start every unit's run, inject one fault, wait for
 * all, count overlaps, record deliveries), adds two sequential direct rounds without edits, and
 * hands checkCounty's result to report. Tally and the per-unit vectors accumulate across rounds;
 * movesPending_ links each round's edits to the next round's mode choice, and expectedSeconds_
 * times each fault from the length of the round before.
 */
#include "CountySoak.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "CountyCheck.h"
#include "CountyEdits.h"
#include "Hierarchy.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "localdb/SqlLiteral.h"
#include "support/SqliteFile.h"

namespace casesync::soak {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// exitCode stays -1 until finishRun stores a status, and is -1 as well when no status came even
// after a kill.
struct UnitRun {
  std::unique_ptr<ChildProcess> process;
  Mode mode = Mode::Direct;
  Clock::time_point start, end;
  int exitCode = -1;
  bool victim = false;  // a fault of the round hit this run
  fs::path log;
};

struct Tally {
  // overlapped counts runs that overlapped another run, not pairs; cleanRuns counts the runs no
  // fault hit.
  int rounds = 0, runs = 0, overlapped = 0, cleanRuns = 0, cleanCompleted = 0;
  int faults = 0, fired = 0, killed = 0, restarted = 0;
  int hit = 0, recovered = 0;  // units whose run a fault hit, and of those the ones whose next run completed
  std::size_t moved = 0, changed = 0, registered = 0;
};

class County {
 public:
  explicit County(const CountyOptions& o);
  bool run();

 private:
  void build();
  std::vector<Mode> chooseModes();
  void editAll(int round, const std::vector<Mode>& modes);
  void startRun(std::size_t u, Mode mode, int round, UnitRun& r);
  std::string injectFault(std::vector<UnitRun>& runs);
  void finishRun(std::size_t u, UnitRun& r);
  void parallelRound(int round);
  void sequentialRound(int round);
  void afterRound(const std::vector<UnitRun>& runs);
  void countOverlaps(const std::vector<UnitRun>& runs);
  bool report(const CountyResult& c) const;

  CountyOptions o_;
  std::mt19937_64 random_;
  std::vector<Hierarchy> units_;
  CountyEdits edits_;
  std::unique_ptr<AppServer> appServer_;
  Deliveries deliveries_;
  std::vector<std::set<std::string>> movesPending_;  // moved children not yet sent, per unit
  std::vector<bool> hitByFault_;                     // the unit's last run was a fault's victim
  // Runs and completed clean runs per unit, for the report's table.
  std::vector<int> runsOf_, completedOf_;
  // Starts at one second, so the first round's fault comes between 50 and 900 ms into the runs.
  double expectedSeconds_ = 1.0;
  Tally t_;
};

// Units 32010201, 32010202, …: 8-character codes, each its own jurisdiction.
std::vector<Hierarchy> makeUnits(const CountyOptions& o) {
  std::vector<Hierarchy> units;
  const fs::path county = fs::absolute(o.dir) / "county";
  for (std::size_t u = 0; u < o.units; ++u) {
    // Index u = 0 gives 32010201 and u = 9 gives 32010210; the zero is added only below 10, and
    // runSoak's 99-unit cap keeps every code at 8 characters.
    const std::string code = "320102" + std::string(u + 1 < 10 ? "0" : "") + std::to_string(u + 1);
    Hierarchy h(fs::absolute(o.dir) / ("unit-" + code));
    h.unit = code;
    // Every unit shares one county folder; build creates its server database through the first
    // unit.
    h.county = county;
    h.lookBackMinutes = o.lookBackMinutes;
    units.push_back(h);
  }
  return units;
}

// edits_ keeps references to units_ and random_, which are declared before it and therefore built
// first.
County::County(const CountyOptions& o)
    : o_(o), random_(o.seed), units_(makeUnits(o)), edits_(units_, random_), deliveries_(o.units),
      movesPending_(o.units), hitByFault_(o.units, false), runsOf_(o.units, 0), completedOf_(o.units, 0) {}

void County::build() {
  fs::remove_all(units_.front().county);
  fs::create_directories(units_.front().county);
  {
    auto server = testsupport::openSqliteFile(units_.front().serverDb());
    fixtures::createServerSchema(*server);
    for (const auto& h : units_)
      fixtures::insertServerUnit(*server, {h.unit, fixtures::padUnitCode(h.unit), "社区卫生服务中心 " + h.unit, h.unit,
                                           "4", "320102", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  }
  // Each unit gets a different seed, so the units start with different cases.
  for (std::size_t u = 0; u < units_.size(); ++u) units_[u].buildCountyUnit(o_.casesPerUnit, o_.seed + 17 * u);
  // Runs after every unit is built, so the ledger starts with all initial cases.
  edits_.load();
  if (o_.appserver != "none") {
    appServer_ = std::make_unique<AppServer>(o_.appserver, units_.front().serverDb(),
                                             units_.front().county / "appserver.txt");
    appServer_->start();
  }
}

std::vector<Mode> County::chooseModes() {
  std::vector<Mode> modes(units_.size(), Mode::Direct);
  // A unit with moves still to send stays direct (see CountyEdits).
  for (std::size_t u = 0; u < units_.size(); ++u)
    if (appServer_ && movesPending_[u].empty() && std::uniform_int_distribution<int>(0, 2)(random_) == 0)
      modes[u] = Mode::AppServer;
  return modes;
}

void County::editAll(int round, const std::vector<Mode>& modes) {
  CountyEditCounts counts;
  for (std::size_t u = 0; u < units_.size(); ++u)
    for (auto& id : edits_.edit(u, o_.edits, round, modes[u] == Mode::Direct, counts)) movesPending_[u].insert(id);
  t_.moved += counts.moved;
  t_.changed += counts.changed;
  t_.registered += counts.registered;
}

void County::startRun(std::size_t u, Mode mode, int round, UnitRun& r) {
  const Hierarchy& h = units_[u];
  // The port is 0 when there is no application server.
  h.writeConfig(mode, appServer_ ? appServer_->port() : 0);
  char name[64];
  // Round 3 run directly logs to "round-03-direct.txt".
  std::snprintf(name, sizeof name, "round-%02d-%s.txt", round, mode == Mode::Direct ? "direct" : "appserver");
  r.log = h.logs() / name;
  r.mode = mode;
  r.start = Clock::now();
  r.process = std::make_unique<ChildProcess>(
      std::vector<std::string>{o_.casesync.string(), "run", "--host-dir", h.host().string(), "--unit", h.unit},
      h.host(), r.log);
}

// One fault while the round's runs are under way; returns what it was.
std::string County::injectFault(std::vector<UnitRun>& runs) {
  ++t_.faults;
  // The delay is the last round's length times a draw between 0.05 and 0.9: a 2.0 s round and a
  // draw of 0.5 give 1000 ms.
  const auto after = milliseconds(static_cast<long>(
      1000.0 * expectedSeconds_ * std::uniform_real_distribution<>(0.05, 0.9)(random_)));
  const bool anyAppServer =
      std::any_of(runs.begin(), runs.end(), [](const UnitRun& r) { return r.mode == Mode::AppServer; });
  // With an application-server run in the round, one fault in three stops the server; every other
  // fault targets one unit's run.
  if (anyAppServer && std::uniform_int_distribution<int>(0, 2)(random_) == 0) {
    std::this_thread::sleep_for(after);
    bool hit = false;
    for (auto& r : runs)
      if (r.mode == Mode::AppServer && r.process->running()) r.victim = hit = true;
    const int sig = std::uniform_int_distribution<int>(0, 1)(random_) ? SIGTERM : SIGKILL;
    appServer_->stop(sig);
    std::this_thread::sleep_for(milliseconds(300));
    appServer_->start();
    // fired and restarted count only when the stop cut some run short.
    if (hit) ++t_.fired, ++t_.restarted;
    return std::string("application server ") + (sig == SIGTERM ? "stopped" : "killed") + " after " +
           std::to_string(after.count()) + " ms and restarted" + (hit ? "" : " (the runs ended first)");
  }
  const std::size_t u = std::uniform_int_distribution<std::size_t>(0, runs.size() - 1)(random_);
  // Any unit may be drawn, whatever its mode; only a run still going after the delay is killed and
  // marked, and one that already ended is left alone.
  if (!runs[u].process->wait(after)) {
    runs[u].process->signal(SIGKILL);
    runs[u].victim = true;
    ++t_.fired, ++t_.killed;
    return "unit " + units_[u].unit + " killed after " + std::to_string(after.count()) + " ms";
  }
  return "unit " + units_[u].unit + " to be killed after " + std::to_string(after.count()) + " ms (the run ended first)";
}

void County::finishRun(std::size_t u, UnitRun& r) {
  // Waits up to kRunLimit, then kills and waits 10 s more; with still no status the exit code is
  // -1.
  auto status = r.process->wait(kRunLimit);
  if (!status) {
    r.process->signal(SIGKILL);
    status = r.process->wait(milliseconds(10000));
  }
  r.end = Clock::now();
  r.exitCode = status.value_or(-1);
  ++t_.runs;
  ++runsOf_[u];
  // A victim's exit code is not judged; t_.hit counts a unit once per unbroken series of hit runs,
  // not once per run.
  if (r.victim) {
    if (!hitByFault_[u]) ++t_.hit;
    hitByFault_[u] = true;
    return;
  }
  ++t_.cleanRuns;
  // A clean run that does not complete is counted only in cleanRuns, which makes report fail.
  if (r.exitCode != 0) {
    std::printf("    unit %s: run did not complete (exit %d), see %s\n", units_[u].unit.c_str(), r.exitCode,
                r.log.c_str());
    return;
  }
  ++t_.cleanCompleted;
  ++completedOf_[u];
  // Closes a series of hit runs; the two sequential rounds carry no faults, so each hit unit gets
  // further clean runs in which to recover.
  if (hitByFault_[u]) ++t_.recovered;
  hitByFault_[u] = false;
}

void County::countOverlaps(const std::vector<UnitRun>& runs) {
  for (std::size_t i = 0; i < runs.size(); ++i)
    for (std::size_t j = 0; j < runs.size(); ++j)
      if (i != j && runs[i].start < runs[j].end && runs[j].start < runs[i].end) {
        ++t_.overlapped;
        break;
      }
}

// What the round delivered and what each unit is owed now; moves sent.
void County::afterRound(const std::vector<UnitRun>& runs) {
  // The server is read once, after every run of the round has ended.
  const Copies server = readCopies(units_.front().serverDb());
  for (std::size_t u = 0; u < units_.size(); ++u) {
    const Copies local = readCopies(units_[u].localDb());
    // Only completed runs that no fault hit settle deliveries, and only a direct run counts a
    // chance missed for what did not arrive; owe comes after, so what is still owed carries its
    // count forward.
    if (!runs[u].victim && runs[u].exitCode == 0) deliveries_.settle(u, local, runs[u].mode == Mode::Direct);
    deliveries_.owe(u, fixtures::padUnitCode(units_[u].unit), server, local);
    for (auto it = movesPending_[u].begin(); it != movesPending_[u].end();) {
      const auto c = local.find(*it);
      // A pending move leaves the set once the unit's local copy of that child reads "F"; a child
      // missing from the local database stays pending.
      it = c != local.end() && c->second.letter == "F" ? movesPending_[u].erase(it) : std::next(it);
    }
  }
}

void County::parallelRound(int round) {
  const std::vector<Mode> modes = chooseModes();
  editAll(round, modes);
  std::vector<UnitRun> runs(units_.size());
  const auto start = Clock::now();
  for (std::size_t u = 0; u < units_.size(); ++u) startRun(u, modes[u], round, runs[u]);
  const std::string fault = injectFault(runs);
  for (std::size_t u = 0; u < units_.size(); ++u) finishRun(u, runs[u]);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Kept at 0.2 s or more, so the next fault delay never shrinks below 10 ms.
  expectedSeconds_ = std::max(0.2, seconds);
  countOverlaps(runs);
  afterRound(runs);
  ++t_.rounds;
  const auto appServerRuns = std::count(modes.begin(), modes.end(), Mode::AppServer);
  std::printf("  round %2d  %zu runs together (%zu direct, %zu application server)  %6.1f s  fault: %s\n", round,
              runs.size(), runs.size() - static_cast<std::size_t>(appServerRuns),
              static_cast<std::size_t>(appServerRuns), seconds, fault.c_str());
}

// Every unit once, one after another, directly and without edits.
void County::sequentialRound(int round) {
  // No edits, no faults and direct only; runs start one after another, so there are no overlaps to
  // count.
  std::vector<UnitRun> runs(units_.size());
  for (std::size_t u = 0; u < units_.size(); ++u) {
    startRun(u, Mode::Direct, round, runs[u]);
    finishRun(u, runs[u]);
  }
  afterRound(runs);
  std::printf("  round %2d  %zu runs one after another, direct\n", round, runs.size());
}

bool County::report(const CountyResult& c) const {
  std::printf("county: %d rounds of %zu units; %d runs, %d of them overlapping another unit's run\n", t_.rounds,
              units_.size(), t_.runs, t_.overlapped);
  std::printf("host edits: %zu changed, %zu registered, %zu children moved to another unit\n", t_.changed,
              t_.registered, t_.moved);
  std::printf("faults %d, fired %d (SIGKILL %d, application server restarted %d); units hit %d, recovered %d\n",
              t_.faults, t_.fired, t_.killed, t_.restarted, t_.hit, t_.recovered);
  std::printf("clean runs completed %d of %d\n", t_.cleanCompleted, t_.cleanRuns);
  std::printf("  unit      runs  done   holds  expected  moved-in  late  never\n");
  for (std::size_t u = 0; u < c.units.size(); ++u) {
    const UnitFigures& f = c.units[u];
    std::printf("  %-8s  %4d  %4d  %6zu  %8zu  %8zu  %4zu  %5zu\n", f.unit.c_str(), runsOf_[u], completedOf_[u], f.held,
                f.expected, f.movedIn, f.late, f.never);
  }
  std::printf("cases checked %zu: lost %zu, duplicated %zu, wrong letter %zu, misplaced %zu\n", c.cases, c.lost,
              c.duplicated, c.wrongState, c.misplaced);
  std::printf("cases that reached a unit late: %zu; never delivered: %zu\n", c.late, c.never);
  for (const auto& e : c.examples) std::printf("  %s\n", e.c_str());
  // Passing needs the county check clean, every hit unit recovered and every clean run completed.
  const bool ok = c.ok() && t_.recovered == t_.hit && t_.cleanCompleted == t_.cleanRuns;
  std::printf("%s\n", ok ? "county soak passed" : "county soak FAILED");
  return ok;
}

bool County::run() {
  std::printf("county soak: %zu units of %zu cases on one county server, %d rounds, %s\n", units_.size(),
              o_.casesPerUnit, o_.rounds, o_.appserver == "none" ? "direct only" : "direct and application server");
  build();
  int round = 0;
  while (round < o_.rounds) parallelRound(++round);
  // Two more rounds without edits: the first sends what is still pending,
  // the second must find every unit owed nothing it could not fetch.
  sequentialRound(++round);
  sequentialRound(++round);
  // Stopped with SIGTERM before the check reads the databases.
  if (appServer_) appServer_->stop(SIGTERM);
  return report(checkCounty(units_, edits_.ledger(), deliveries_));
}

}  // namespace

bool runCountySoak(const CountyOptions& options) {
  // The range keeps each unit code's last part at two digits.
  if (options.units < 1 || options.units > 99) throw std::invalid_argument("a county of 1 to 99 units");
  return County(options).run();
}

}  // namespace casesync::soak
