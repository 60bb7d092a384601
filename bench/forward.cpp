// Benchmark of the multi-level forwarding: N changed local cases go to one
// forwarding level (half of them already there, so half are updates and half
// inserts), local and level both SQLite files. The time is set beside the
// floor — the very statements the forwarding sent to the local database and
// the level, replayed bare on fresh copies through the SQLite C API
// (StatementTape.h) — so the difference is our own work per case: reading the
// local case, building its statement, the dialect rewrite, counting and
// pumping messages.
//
//   bench_forward [--rounds R] [N ...]      default: 3 rounds, 10000 100000
//
// Both files use WAL and synchronous=NORMAL, as in the upload benchmark: a
// disk sync per autocommit would bury both figures under the disk's latency.
// Peak memory is the resident high-water mark during the forwarding alone.
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Measure.h"
#include "StatementTape.h"
#include "db/Connection.h"
#include "host/HostServices.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/CaseWriter.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/QuietView.h"
#include "support/SqliteFile.h"
#include "text/SettableClock.h"
#include "transfer/UpDownChild.h"
#include "upload/ForwardLevels.h"

namespace fs = std::filesystem;
using namespace casesync;
using bench::resetPeakMemory;
using bench::statusKb;
using bench::Stopwatch;

namespace {

constexpr const char* kLevel = "KvSvr_20";
constexpr const char* kSyncPragma = "PRAGMA synchronous=NORMAL";

std::unique_ptr<db::Connection> openTuned(const fs::path& file) {
  auto c = testsupport::openSqliteFile(file);
  c->execute(kSyncPragma);
  return c;
}

// Resolves the level to its file. With `tap`, every statement sent to the
// level is recorded; the recorder outlives the level's connection, which the
// forwarding releases when the level is done.
class BenchHost final : public host::HostServices {
 public:
  BenchHost(fs::path level, std::ofstream* tap) : level_(std::move(level)), tap_(tap) { share_.unitCode = "32010201"; }
  void GetSvrParam(db::ConfiguredConnection& c, std::string_view) override {
    c.setConnectionString(testsupport::sqliteConnectionString(level_));
    if (!tap_) {
      c.adopt(openTuned(level_));
      return;
    }
    recorder_ = std::make_unique<bench::TapingConnection>(openTuned(level_), *tap_, true);
    c.adopt(std::make_unique<testsupport::ForwardingConnection>(static_cast<db::Connection&>(*recorder_)));
  }
  const host::ShareData& GetShareData() const override { return share_; }
  text::LocalDateTime FormatStrToDate(std::string_view) const override { return {}; }
  text::LocalDateTime FormatStrToTime(std::string_view) const override { return {}; }

  std::size_t roundTrips() const { return recorder_ ? recorder_->roundTrips() : 0; }

 private:
  fs::path level_;
  std::ofstream* tap_;
  std::unique_ptr<bench::TapingConnection> recorder_;
  host::ShareData share_;
};

struct Files {
  fs::path local, level;
};

void buildPristine(const Files& f, std::size_t n) {
  {
    auto local = openTuned(f.local);
    local->execute("PRAGMA journal_mode=WAL");
    fixtures::createLocalSchema(*local);
    // Every generated case changed after this.
    fixtures::insertDateFlag(*local, {kLevel, "010", "2000-01-01", "00:00", ""});
    fixtures::CaseGenerator generator;
    fixtures::insertGeneratedCases(*local, generator, n);
  }
  auto level = openTuned(f.level);
  level->execute("PRAGMA journal_mode=WAL");
  fixtures::createServerSchema(*level);
  fixtures::CaseGenerator generator;
  std::size_t made = 0;
  fixtures::insertCasesFrom(*level, [&]() -> std::optional<fixtures::GeneratedCase> {
    while (made < n) {
      auto c = generator.next();
      if (made++ % 2 == 0) {
        c["儿童姓名"] = "旧姓名";
        c.childJJ.clear();
        return c;
      }
    }
    return std::nullopt;
  });
}

Files copyOf(const Files& pristine, const fs::path& dir, const std::string& tag) {
  Files f{dir / (tag + "-local.db"), dir / (tag + "-level.db")};
  fs::copy_file(pristine.local, f.local, fs::copy_options::overwrite_existing);
  fs::copy_file(pristine.level, f.level, fs::copy_options::overwrite_existing);
  return f;
}

struct ForwardResult {
  double seconds, cpuSeconds;
  long peakKb, baseKb;
};

// One forwarding; with `tap`, every statement on either side is recorded and
// `roundTrips` receives the statements sent to the level.
ForwardResult forward(const Files& f, const fs::path& hostDir, std::ofstream* tap, std::size_t* roundTrips = nullptr) {
  std::unique_ptr<db::Connection> local = openTuned(f.local);
  if (tap) local = std::make_unique<bench::TapingConnection>(std::move(local), *tap, false);
  testsupport::QuietView view;
  BenchHost host(f.level, tap);
  text::SettableClock clock({2024, 6, 3, 10, 16, 0, 0});
  transfer::TFormUpDownChild window({*local, view, host, clock, hostDir});

  resetPeakMemory();
  ForwardResult r{0, 0, 0, statusKb("VmRSS:")};
  const Stopwatch watch;
  upload::LevelForwarding(window.run()).ForwardToServerLevels();
  r.seconds = watch.wallSeconds();
  r.cpuSeconds = watch.cpuSeconds();
  r.peakKb = statusKb("VmHWM:");
  if (roundTrips) *roundTrips = host.roundTrips();
  return r;
}

std::int64_t scalar(const fs::path& file, const char* sql) {
  auto c = testsupport::openSqliteFile(file);
  auto cur = c->query(sql);
  return cur->next() ? cur->integer(std::size_t{0}) : -1;
}

void measure(std::size_t n, int rounds, const fs::path& root) {
  const fs::path dir = root / ("forward-" + std::to_string(n));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const Files pristine{dir / "pristine-local.db", dir / "pristine-level.db"};
  std::cout << "N = " << n << ": building databases..." << std::flush;
  buildPristine(pristine, n);
  std::cout << " done\n";

  // The first forwarding runs before anything else is held in memory, so
  // its high-water mark is the forwarding's own.
  std::int64_t onLevel = 0;
  const auto measuredForward = [&] {
    const Files measured = copyOf(pristine, dir, "run");
    const ForwardResult f = forward(measured, dir, nullptr);
    onLevel = scalar(measured.level, "select count(*) from Child where 儿童姓名<>'旧姓名'");
    return f;
  };
  ForwardResult r = measuredForward();

  const fs::path tapeFile = dir / "statements.bin";
  std::size_t trips = 0;
  {
    std::ofstream tap(tapeFile, std::ios::binary);
    forward(copyOf(pristine, dir, "tape"), dir, &tap, &trips);
  }
  double floor = 0, floorCpu = 0;
  for (int round = 0; round < rounds; ++round) {
    double latest = 0;
    if (round > 0) {
      const ForwardResult f = measuredForward();
      latest = f.cpuSeconds;
      if (f.cpuSeconds < r.cpuSeconds) {
        r.seconds = f.seconds;
        r.cpuSeconds = f.cpuSeconds;
      }
    }
    const Files bare = copyOf(pristine, dir, "bare");
    bench::RawDb local(bare.local), level(bare.level);
    const Stopwatch watch;
    const std::size_t failures = bench::replay(tapeFile, local, level);
    std::printf("  round %d: forwarding %.2f s cpu, floor %.2f s cpu\n", round + 1, round == 0 ? r.cpuSeconds : latest,
                watch.cpuSeconds());
    if (round == 0 || watch.cpuSeconds() < floorCpu) {
      floor = watch.wallSeconds();
      floorCpu = watch.cpuSeconds();
    }
    if (failures) std::cerr << "  replay: " << failures << " statements failed\n";
  }

  const double cases = static_cast<double>(n);
  std::printf("  forward : %8.2f s wall %8.2f s cpu  %7.0f cases/s  peak RSS during it %.1f MB (%.1f MB before)\n",
              r.seconds, r.cpuSeconds, cases / r.seconds, r.peakKb / 1024.0, r.baseKb / 1024.0);
  std::printf("  floor   : %8.2f s wall %8.2f s cpu  %7.0f cases/s  (%.2f statements per case to the level)\n", floor,
              floorCpu, cases / floor, trips / cases);
  std::printf("  overhead: %.1f us cpu per case, %.0f%% of the floor's cpu; cases in step on the level: %lld of %zu\n",
              (r.cpuSeconds - floorCpu) / cases * 1e6, (r.cpuSeconds - floorCpu) / floorCpu * 100.0,
              static_cast<long long>(onLevel), n);
  bench::printTableRow("forwarding", n, r.seconds, r.cpuSeconds, r.peakKb, floor, floorCpu, trips / cases);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::BenchArgs args(argc, argv);
  const fs::path root = fs::path(CASESYNC_BINARY_DIR) / "bench-tmp";
  for (std::size_t n : args.sizes) measure(n, args.rounds, root);
  return 0;
}
