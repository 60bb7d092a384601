// casesync-soak: a unit, its county server and a further level, many
// synchronisation runs with faults among them, and at the end the proof that
// no case was lost or duplicated on the way.
//
//   casesync-soak [--cases N] [--runs R] [--seed S] [--dir D] [--edits E]
//                 [--casesync PATH] [--appserver PATH|none]
//
// Each of the R fault runs is followed by a clean run; the host edits local
// cases before every run. Faults, chosen at random: the line to one server
// lost at a random statement; `casesync run` killed with SIGKILL at a random
// moment; the application server stopped (SIGTERM or SIGKILL) and started
// again during an application-server-mode run. The last clean run is a
// direct one, so the forwarding has sent everything; then every case is
// checked on every side. Exit status 0 only when every fault that fired was
// survived: every clean run completed, no case lost, duplicated, misplaced
// or left with a wrong letter or flag. `--appserver none` leaves the
// application server out (for a build without it); the report says so. 1 otherwise, 2 on a usage error or
// when the soak itself could not run.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <vector>
#include <string>

#include "AppServer.h"
#include "CaseLedger.h"
#include "FinalCheck.h"
#include "Hierarchy.h"
#include "HostEdits.h"
#include "Runs.h"
#include "fixtures/CaseGenerator.h"
#include "support/SqliteFile.h"

namespace fs = std::filesystem;
using namespace casesync;
using namespace casesync::soak;

namespace {

struct Options {
  std::size_t cases = 20000;
  int runs = 20;
  std::uint64_t seed = 0;
  std::size_t edits = 0;  // per edit round; 0: one per cent of the cases, at least 3
  fs::path dir = "soak";
  fs::path casesync = fs::path(CASESYNC_BINARY_DIR) / "tools" / "casesync" / "casesync";
  fs::path appserver = fs::path(CASESYNC_BINARY_DIR) / "tools" / "casesync-appserver" / "casesync-appserver";
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "casesync-soak: " << problem << "\n"
            << "usage: casesync-soak [--cases N] [--runs R] [--seed S] [--dir D] [--edits E] [--casesync PATH] "
               "[--appserver PATH|none]\n";
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  o.seed = std::random_device{}();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) usage(arg + " needs a value");
    const std::string v = argv[++i];
    try {
      if (arg == "--cases") o.cases = std::stoul(v);
      else if (arg == "--runs") o.runs = std::stoi(v);
      else if (arg == "--seed") o.seed = std::stoull(v);
      else if (arg == "--edits") o.edits = std::stoul(v);
      else if (arg == "--dir") o.dir = v;
      else if (arg == "--casesync") o.casesync = v;
      else if (arg == "--appserver") o.appserver = v;
      else usage("unknown option " + arg);
    } catch (const std::logic_error&) {
      usage(arg + " needs a number, not '" + v + "'");
    }
  }
  if (o.cases < 10 || o.runs < 1) usage("at least 10 cases and 1 run");
  if (o.edits == 0) o.edits = std::max<std::size_t>(3, o.cases / 100);
  return o;
}

std::vector<std::string> pendingIds(const Hierarchy& h) {
  auto local = testsupport::openSqliteFile(h.localDb());
  auto c = local->query(
      "select 儿童内码 from Child where (数据状态 in ('X','T') or (数据状态='D' and 上传标志='1'))");
  std::vector<std::string> ids;
  while (c->next()) ids.push_back(c->text(0));
  return ids;
}

// Notes which path sent the cases that were pending before a run and are in
// step after it.
void noteSent(const Hierarchy& h, const std::vector<std::string>& before, Mode mode, CaseLedger& ledger) {
  const auto after = pendingIds(h);
  const std::set<std::string> still(after.begin(), after.end());
  for (const auto& id : before)
    if (!still.count(id)) ledger.cases().at(id).lastSentThroughAppServer = mode == Mode::AppServer;
}

// How long a run takes, learnt from the clean runs: the fault moments are
// drawn from the time the run is expected to last, so that they land inside it.
struct RunTimes {
  double base[2] = {0.1, 0.1};
  double perCase[2] = {0.003, 0.003};
  double expect(Mode m, std::int64_t pending) const {
    return base[int(m)] + perCase[int(m)] * static_cast<double>(pending);
  }
  void learn(Mode m, std::int64_t pending, double seconds) {
    if (pending < 50) base[int(m)] = seconds;
    else perCase[int(m)] = std::max(0.0, seconds - base[int(m)]) / static_cast<double>(pending);
  }
};

enum class Fault { LostLink, Kill, AppServerRestart };

struct Tally {
  int injected = 0, fired = 0, survived = 0, cleanRuns = 0, cleanCompleted = 0;
  int lostLink = 0, killed = 0, restarted = 0;
};

const char* modeName(Mode m) { return m == Mode::Direct ? "direct" : "application server"; }

}  // namespace

int main(int argc, char** argv) {
  // One line per run as it ends, also when the report goes to a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const Options o = parse(argc, argv);
  std::mt19937_64 random(o.seed);
  Hierarchy h{fs::absolute(o.dir)};
  Tally t;
  CaseLedger ledger;

  try {
    const bool withAppServer = o.appserver != "none";
    for (const auto& program : {o.casesync, withAppServer ? o.appserver : o.casesync})
      if (!fs::exists(program)) throw std::runtime_error(program.string() + " is missing; build it first");
    if (!withAppServer) std::printf("soak: without the application server (--appserver none)\n");

    std::printf("soak: %zu cases, %d fault runs each followed by a clean run, seed %llu, in %s\n", o.cases, o.runs,
                static_cast<unsigned long long>(o.seed), h.root.c_str());
    h.build(o.cases, o.seed);
    {
      auto local = testsupport::openSqliteFile(h.localDb());
      auto server = testsupport::openSqliteFile(h.serverDb());
      ledger.load(*local, *server, fixtures::padUnitCode(Hierarchy::kUnit));
    }
    AppServer appServer(o.appserver, h.serverDb(), h.logs() / "appserver.txt");
    if (withAppServer) appServer.start();
    Runs runs(h, o.casesync, withAppServer ? &appServer : nullptr);
    RunTimes times;
    std::map<std::string, int> linkStatements;  // statements per server kind in the last lost-link run that completed
    std::int64_t linkPending = 0;

    int number = 0, round = 0;
    HostEdits host(ledger, random);
    auto editCases = [&] {
      auto local = testsupport::openSqliteFile(h.localDb());
      host.edit(*local, o.edits, ++round);
    };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto cleanRun = [&](Mode mode) {
      const auto before = pendingIds(h);
      const auto pending = static_cast<std::int64_t>(before.size());
      const RunReport r = runs.clean(mode, ++number);
      noteSent(h, before, mode, ledger);
      ++t.cleanRuns;
      if (r.exitCode == 0) {
        ++t.cleanCompleted;
        times.learn(mode, pending, r.seconds);
      }
      std::printf("  run %2d  clean, %-18s  %6lld pending  %6.1f s  exit %d%s\n", number, modeName(mode),
                  static_cast<long long>(pending), r.seconds, r.exitCode,
                  r.exitCode == 0 ? "" : ("  <- did not complete, see " + r.log.string()).c_str());
      return r.exitCode == 0;
    };

    for (int i = 0; i < o.runs; ++i) {
      editCases();
      const auto before = pendingIds(h);
      const auto pending = static_cast<std::int64_t>(before.size());
      const Fault fault = static_cast<Fault>(pick(withAppServer ? 3 : 2));
      Mode cleanMode = Mode::Direct;
      RunReport r;
      std::string what;
      ++t.injected;
      if (fault == Fault::LostLink) {
        // The statement is drawn from those the run is expected to send,
        // scaled from what the last such run sent with its pending cases.
        std::vector<std::pair<std::string, int>> expected;
        int total = 0;
        for (const char* kind : {"KvDown", "KvUp", Hierarchy::kLevelKey}) {
          const auto seen = linkStatements.find(kind);
          const int n = seen == linkStatements.end()
                            ? 6 + 2 * static_cast<int>(pending)
                            : std::max(1, static_cast<int>(seen->second * double(pending + 1) / double(linkPending + 1)));
          expected.emplace_back(kind, n);
          total += n;
        }
        int at = 1 + pick(total), k = 0;
        while (at > expected[k].second) at -= expected[k++].second;
        const std::string kind = expected[k].first;
        r = runs.lostLink(kind, at, ++number);
        what = "line to " + kind + " lost at statement " + std::to_string(at);
        if (r.faultFired) ++t.lostLink;
        // Only a run that sent all its statements shows how many there are.
        if (!r.faultFired && !r.statements.empty()) {
          linkStatements = r.statements;
          linkPending = pending;
        }
      } else {
        const Mode mode =
            fault == Fault::AppServerRestart || (withAppServer && pick(3) == 0) ? Mode::AppServer : Mode::Direct;
        const auto after = std::chrono::milliseconds(
            static_cast<long>(1000.0 * times.expect(mode, pending) * std::uniform_real_distribution<>(0, 1)(random)));
        if (fault == Fault::Kill) {
          r = runs.killed(mode, after, ++number);
          what = std::string("SIGKILL after ") + std::to_string(after.count()) + " ms (" + modeName(mode) + ")";
          if (r.faultFired) ++t.killed;
        } else {
          const int sig = pick(2) ? SIGTERM : SIGKILL;
          r = runs.appServerRestart(after, sig, ++number);
          what = std::string("application server ") + (sig == SIGTERM ? "stopped" : "killed") + " after " +
                 std::to_string(after.count()) + " ms and restarted";
          if (r.faultFired) ++t.restarted;
        }
        cleanMode = mode;
      }
      noteSent(h, before, cleanMode, ledger);
      std::printf("  run %2d  fault: %s; %6lld pending  %6.1f s  exit %d%s\n", number, what.c_str(),
                  static_cast<long long>(pending), r.seconds, r.exitCode, r.faultFired ? "" : "  (the run ended first)");
      editCases();
      const bool recovered = cleanRun(cleanMode);
      if (r.faultFired) {
        ++t.fired;
        if (recovered) ++t.survived;
      }
    }
    // A last direct run: the forwarding runs in direct mode only, and a run
    // after everything else must find nothing left to repair.
    cleanRun(Mode::Direct);
    if (withAppServer) appServer.stop(SIGTERM);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "casesync-soak: %s\n", e.what());
    return 2;
  }

  const CheckResult c = checkHierarchy(h, ledger);
  std::printf("faults injected %d, fired %d (lost line %d, SIGKILL %d, application server restarted %d), survived %d\n",
              t.injected, t.fired, t.lostLink, t.killed, t.restarted, t.survived);
  std::printf("clean runs completed %d of %d\n", t.cleanCompleted, t.cleanRuns);
  std::printf("cases checked %zu: lost %zu, duplicated %zu, wrong letter or flag %zu, where they must not be %zu\n",
              c.cases, c.lost, c.duplicated, c.wrongState, c.unexpected);
  for (const auto& e : c.examples) std::printf("  %s\n", e.c_str());
  std::printf("cases lost: %zu\n", c.lost);
  const bool ok = c.ok() && t.survived == t.fired && t.cleanCompleted == t.cleanRuns;
  std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
  return ok ? 0 : 1;
}
