// Direct download benchmark: merges N generated server cases into a unit's
// local database (half of them already there) and prints cases per second
// and peak memory, beside the floor — the same statements, replayed bare on
// a copy of the same databases with none of the step's own work around them.
//
//   bench_download [--rounds R] [N ...]        (default: 3 rounds, 10000 100000)
//
// The floor replays, through the SQLite C API, the very statements the step
// sent (StatementTape.h: already in SQLite's dialect, only the columns the
// step read, bound texts prepared once), so the difference is our own
// work per case: reading rows, building statements, the dialect rewrite,
// logging; "us/case" is that difference in processor time per case, the
// figure the wall clock blurs on a shared machine. Both run with WAL and
// synchronous=NORMAL: with FULL every autocommit waits for a disk sync, which
// buries both figures under the disk's latency and says nothing about the code.
//
// Each phase runs in a child process of its own, so each peak-memory figure
// belongs to that phase alone. Files go to a scratch folder below the current
// one, removed at the end.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Measure.h"
#include "StatementTape.h"
#include "db/Connection.h"
#include "db/RowEditor.h"
#include "download/DirectDownload.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/Schema.h"
#include "support/FixedHost.h"
#include "support/QuietView.h"
#include "text/SystemClock.h"
#include "transfer/UpDownChild.h"

namespace fs = std::filesystem;
using namespace casesync;

namespace {

constexpr const char* kUnit = "32010201";

constexpr const char* kSyncPragma = "PRAGMA synchronous=NORMAL";

std::unique_ptr<db::Connection> openDb(const fs::path& file) {
  auto c = db::openConnection("Provider=SQLite;Data Source=" + file.string());
  c->execute(kSyncPragma);
  return c;
}

// The screen does nothing but print message boxes: the benchmark measures
// the step, not a display, and a box means something went wrong.
class BoxPrintingView final : public testsupport::QuietView {
 public:
  host::MessageAnswer messageBox(const host::MessageBoxRequest& r) override {
    std::fprintf(stderr, "[%s] %s\n", r.caption.c_str(), r.text.c_str());
    return r.defaultAnswer;
  }
};

// One download by the real step; `tap` (when open) receives every statement.
// Returns the statements sent to the server when tapped, else 0.
std::size_t runDownload(const fs::path& dir, const fs::path& localFile, std::ofstream* tap) {
  std::unique_ptr<db::Connection> local = openDb(localFile);
  std::unique_ptr<db::Connection> server = openDb(dir / "server.db");
  bench::TapingConnection* tapedServer = nullptr;
  if (tap) {
    local = std::make_unique<bench::TapingConnection>(std::move(local), *tap, false);
    auto s = std::make_unique<bench::TapingConnection>(std::move(server), *tap, true);
    tapedServer = s.get();
    server = std::move(s);
  }
  BoxPrintingView view;
  testsupport::FixedHost host(kUnit);
  text::SystemClock clock;
  transfer::TFormUpDownChild form({*local, view, host, clock, dir});
  form.run().KVServer().adopt(std::move(server));
  form.run().state.PaddedUnitCode = "3201020100";
  form.run().state.UnitCodePattern = std::string(kUnit) + "%";
  form.run().state.LongUnitCode = true;
  form.run().state.UploadAllowed = true;
  form.run().state.LastDownTime = text::LocalDateTime{2000, 1, 1, 0, 0, 0, 0};
  download::DirectDownload(form.run()).run();
  if (!form.run().state.UploadAllowed) std::fprintf(stderr, "download reported a failure\n");
  return tapedServer ? tapedServer->roundTrips() : 0;
}

// The floor: the recorded statements, bare, in order (StatementTape.h).
void replay(const fs::path& dir, const fs::path& localFile, const fs::path& statements) {
  bench::RawDb local(localFile), server(dir / "server.db");
  if (const std::size_t failures = bench::replay(statements, local, server))
    std::fprintf(stderr, "replay: %zu statements failed\n", failures);
}

void generate(const fs::path& dir, std::size_t n) {
  auto server = openDb(dir / "server.db");
  auto local = openDb(dir / "local.db");
  fixtures::createServerSchema(*server);
  fixtures::createLocalSchema(*local);
  db::insertRow(*local, "Rqbz", std::vector<std::string>{"日期标志", "发生日期", "发生时间", "最新下载"},
                std::vector<db::Value>{"ChildDown", "2000-01-01", "00:00:00.000", "0"});
  fixtures::CaseGeneratorOptions options;
  options.unitCode = kUnit;
  fixtures::CaseGenerator gen(options);
  server->execute("BEGIN");
  local->execute("BEGIN");
  for (std::size_t i = 0; i < n; ++i) {
    auto c = gen.next();
    c["上传时间"] = "2024-05-01 08:00:00.000";  // every case changed since the last download
    db::insertRow(*server, "Child", c.child);
    for (const auto& jj : c.childJJ) db::insertRow(*server, "child_jj", jj);
    if (i % 2 == 0) {  // the unit already has every other case, in an older state
      c["儿童姓名"] = "旧" + c.text("儿童姓名");
      db::insertRow(*local, "Child", c.child);
    }
  }
  server->execute("COMMIT");
  local->execute("COMMIT");
}

std::int64_t merged(const fs::path& localFile) {
  auto local = openDb(localFile);
  auto rows = local->query("select count(*) from ChildDownLog");
  return rows->next() ? rows->integer(std::size_t{0}) : 0;
}

// Runs `phase` in a child process and waits for it.
void inChild(const std::function<void()>& phase) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      phase();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_download: %s\n", e.what());
      std::_Exit(1);
    }
    std::fflush(stdout);
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
}

// What one timed phase measured in its child: wall and processor seconds
// (processor time is steadier than the wall clock on a machine shared with
// other work, and blind to disk waits), its peak resident memory, and what
// `count` found afterwards.
struct PhaseTiming {
  double wall = 0, cpu = 0;
  long peakKb = 0;
  long count = 0;
};

PhaseTiming timedInChild(const fs::path& resultFile, const std::function<void()>& phase,
                         const std::function<std::int64_t()>& count = {}) {
  inChild([&] {
    const bench::Stopwatch watch;
    phase();
    const double wall = watch.wallSeconds(), cpu = watch.cpuSeconds();
    const long peak = bench::statusKb("VmHWM:");
    std::ofstream(resultFile) << wall << " " << cpu << " " << peak << " " << (count ? count() : 0);
  });
  PhaseTiming t;
  std::ifstream(resultFile) >> t.wall >> t.cpu >> t.peakKb >> t.count;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::BenchArgs args(argc, argv);

  const fs::path root = fs::absolute("bench-download-" + std::to_string(::getpid()));
  std::printf("%9s %8s %7s %9s %9s | %8s %7s %9s %9s | %8s\n", "cases", "step s", "cpu s", "cases/s", "peak MiB",
              "floor s", "cpu s", "cases/s", "peak MiB", "us/case");
  for (std::size_t n : args.sizes) {
    const fs::path dir = root / std::to_string(n);
    fs::create_directories(dir);
    inChild([&] { generate(dir, n); });
    fs::copy_file(dir / "local.db", dir / "local-tap.db");

    // Once with the tap, to record what the step sent; then the step, timed,
    // and the floor take turns on fresh copies of the unit's database, and
    // the best round of each counts.
    const fs::path tripsFile = dir / "trips.txt";
    inChild([&] {
      std::ofstream tap(dir / "statements.bin", std::ios::binary);
      const std::size_t trips = runDownload(dir, dir / "local-tap.db", &tap);
      std::ofstream(tripsFile) << trips;
    });
    const fs::path resultFile = dir / "result.txt";
    const fs::path runFile = dir / "local-run.db", floorDb = dir / "local-floor.db";
    PhaseTiming step, floor;
    long stepPeak = 0, floorPeak = 0;
    for (int round = 0; round < args.rounds; ++round) {
      fs::copy_file(dir / "local.db", runFile, fs::copy_options::overwrite_existing);
      const PhaseTiming s = timedInChild(resultFile, [&] { runDownload(dir, runFile, nullptr); },
                                         [&] { return merged(runFile); });
      fs::copy_file(dir / "local.db", floorDb, fs::copy_options::overwrite_existing);
      const PhaseTiming f = timedInChild(resultFile, [&] { replay(dir, floorDb, dir / "statements.bin"); });
      std::printf("  round %d: step %.2f s cpu, floor %.2f s cpu\n", round + 1, s.cpu, f.cpu);
      if (round == 0 || s.cpu < step.cpu) step = s;
      if (round == 0 || f.cpu < floor.cpu) floor = f;
      stepPeak = std::max(stepPeak, s.peakKb);
      floorPeak = std::max(floorPeak, f.peakKb);
    }
    const long cases = step.count;
    double trips = 0;
    std::ifstream(tripsFile) >> trips;
    std::printf("%9ld %8.2f %7.2f %9.0f %9.1f | %8.2f %7.2f %9.0f %9.1f | %8.1f\n", cases, step.wall, step.cpu,
                cases / step.wall, stepPeak / 1024.0, floor.wall, floor.cpu, cases / floor.wall, floorPeak / 1024.0,
                (step.cpu - floor.cpu) / static_cast<double>(cases) * 1e6);
    bench::printTableRow("download", static_cast<std::size_t>(cases), step.wall, step.cpu, stepPeak, floor.wall,
                         floor.cpu, cases > 0 ? trips / static_cast<double>(cases) : -1);
    fs::remove_all(dir);
  }
  fs::remove_all(root);
  return 0;
}
