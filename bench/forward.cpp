// Benchmark of the multi-level forwarding: N changed local cases go to one
// forwarding level (half of them already there, so half are updates and half
// inserts), local and level both SQLite files. The time is set beside the
// floor — the very statements the forwarding sent to the level, run again on
// a fresh copy of the level through the same backend — so the difference is
// our own work per case: reading the local case, building its statement,
// counting and pumping messages.
//
//   bench_forward [N ...]      default: 10000 100000
//
// Both files use WAL and synchronous=NORMAL, as in the upload benchmark: a
// disk sync per autocommit would bury both figures under the disk's latency.
// Peak memory is the resident high-water mark during the forwarding alone.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Measure.h"
#include "db/Connection.h"
#include "host/HostServices.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/CaseWriter.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/QuietView.h"
#include "support/RecordingConnection.h"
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

// Resolves the level to its file. With `record`, every statement sent to the
// level is kept; the recorder outlives the level's connection, which the
// forwarding releases when the level is done.
class BenchHost final : public HostServices {
 public:
  BenchHost(fs::path level, bool record) : level_(std::move(level)), record_(record) { share_.unitCode = "32010201"; }
  void GetSvrParam(db::ConfiguredConnection& c, std::string_view) override {
    c.setConnectionString(testsupport::sqliteConnectionString(level_));
    if (!record_) {
      c.adopt(openTuned(level_));
      return;
    }
    recorder_ = std::make_unique<testsupport::RecordingConnection>(openTuned(level_));
    c.adopt(std::make_unique<testsupport::ForwardingConnection>(static_cast<db::Connection&>(*recorder_)));
  }
  const ShareData& GetShareData() const override { return share_; }
  text::LocalDateTime FormatStrToDate(std::string_view) const override { return {}; }
  text::LocalDateTime FormatStrToTime(std::string_view) const override { return {}; }

  std::vector<testsupport::RecordedStatement> tape() const {
    return recorder_ ? recorder_->statements() : std::vector<testsupport::RecordedStatement>{};
  }

 private:
  fs::path level_;
  bool record_;
  std::unique_ptr<testsupport::RecordingConnection> recorder_;
  ShareData share_;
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

ForwardResult forward(const Files& f, const fs::path& hostDir, std::vector<testsupport::RecordedStatement>* tape) {
  auto local = openTuned(f.local);
  testsupport::QuietView view;
  BenchHost host(f.level, tape != nullptr);
  text::SettableClock clock({2024, 6, 3, 10, 16, 0, 0});
  TFormUpDownChild window({*local, view, host, clock, hostDir});

  resetPeakMemory();
  ForwardResult r{0, 0, 0, statusKb("VmRSS:")};
  const Stopwatch watch;
  upload::LevelForwarding(window.run()).ForwardToServerLevels();
  r.seconds = watch.wallSeconds();
  r.cpuSeconds = watch.cpuSeconds();
  r.peakKb = statusKb("VmHWM:");
  if (tape) *tape = host.tape();
  return r;
}

std::int64_t scalar(const fs::path& file, const char* sql) {
  auto c = testsupport::openSqliteFile(file);
  auto cur = c->query(sql);
  return cur->next() ? cur->integer(std::size_t{0}) : -1;
}

void measure(std::size_t n, const fs::path& root) {
  const fs::path dir = root / ("forward-" + std::to_string(n));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const Files pristine{dir / "pristine-local.db", dir / "pristine-level.db"};
  std::cout << "N = " << n << ": building databases..." << std::flush;
  buildPristine(pristine, n);
  std::cout << " done\n";

  const Files measured = copyOf(pristine, dir, "run");
  const ForwardResult r = forward(measured, dir, nullptr);
  const std::int64_t onLevel = scalar(measured.level, "select count(*) from Child where 儿童姓名<>'旧姓名'");

  std::vector<testsupport::RecordedStatement> tape;
  forward(copyOf(pristine, dir, "tape"), dir, &tape);
  const Files bare = copyOf(pristine, dir, "bare");
  double floor = 0, floorCpu = 0;
  {
    auto level = openTuned(bare.level);
    const Stopwatch watch;
    for (const auto& s : tape) {
      if (s.kind == testsupport::RecordedStatement::Kind::Query) {
        for (auto cursor = level->query(s.sql); cursor->next();) {
        }
      } else {
        level->execute(s.sql);
      }
    }
    floor = watch.wallSeconds();
    floorCpu = watch.cpuSeconds();
  }

  const double cases = static_cast<double>(n);
  std::printf("  forward : %8.2f s wall %8.2f s cpu  %7.0f cases/s  peak RSS during it %.1f MB (%.1f MB before)\n",
              r.seconds, r.cpuSeconds, cases / r.seconds, r.peakKb / 1024.0, r.baseKb / 1024.0);
  std::printf("  floor   : %8.2f s wall %8.2f s cpu  %7.0f cases/s  (%zu statements run again on the level)\n", floor,
              floorCpu, cases / floor, tape.size());
  std::printf("  overhead: %.1f us cpu per case, %.0f%% of the floor's cpu; cases in step on the level: %lld of %zu\n",
              (r.cpuSeconds - floorCpu) / cases * 1e6, (r.cpuSeconds - floorCpu) / floorCpu * 100.0,
              static_cast<long long>(onLevel), n);
  bench::printTableRow("forwarding", n, r.seconds, r.cpuSeconds, r.peakKb, floor, floorCpu);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::stoul(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000};
  const fs::path root = fs::path(CASESYNC_BINARY_DIR) / "bench-tmp";
  for (std::size_t n : sizes) measure(n, root);
  return 0;
}
