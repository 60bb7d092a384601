// Benchmark of the direct upload: N generated pending cases are uploaded from
// a local SQLite database to a server SQLite database, and the time is set
// beside the floor — the very statements the upload sent, replayed bare on
// fresh copies of the same databases through the SQLite C API (StatementTape.h:
// already in SQLite's dialect, only the columns the upload read, bound texts
// prepared once). The difference is our overhead: reading batches, building
// statements, the dialect rewrite, classification, bookkeeping, logging and
// message pumping.
//
//   bench_upload [--rounds R] [N ...]     default: 3 rounds, 10000 100000
//
// Both sides run with WAL and synchronous=NORMAL: with FULL every autocommit
// costs a disk sync (about 3 ms here), which would bury both figures under
// the disk's latency and say nothing about the code. Peak memory is the
// resident high-water mark during the upload alone (reset before it starts).
// Processor time is the figure to compare: the wall clock of a shared machine
// moves with whatever else runs on it.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Measure.h"
#include "StatementTape.h"
#include "db/Connection.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/CaseWriter.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/FixedHost.h"
#include "support/QuietView.h"
#include "support/SqliteFile.h"
#include "text/SettableClock.h"
#include "transfer/UpDownChild.h"
#include "upload/DirectUpload.h"

namespace fs = std::filesystem;
using namespace casesync;

namespace {

constexpr const char* kUnit = "32010201";
constexpr const char* kSyncPragma = "PRAGMA synchronous=NORMAL";

// --- measuring ---------------------------------------------------------------

struct Timing {
  double wall = 0, cpu = 0;
};

template <class F>
Timing timed(F&& f) {
  const bench::Stopwatch watch;
  f();
  return {watch.wallSeconds(), watch.cpuSeconds()};
}

// --- databases -----------------------------------------------------------------

struct Files {
  fs::path local, server;
};

// N pending cases (letters X, T and D, every D already uploaded once), half of
// them on the server from an earlier upload. Connections are closed at the
// end, so the files are complete without their WAL and can be copied.
void buildPristine(const Files& f, std::size_t n) {
  fixtures::CaseGeneratorOptions options;
  options.unitCode = kUnit;
  options.statusMix = {20, 50, 30, 0};
  {
    auto local = testsupport::openSqliteFile(f.local);
    fixtures::createLocalSchema(*local);
    fixtures::insertDateFlag(*local, {"ChildDown", "儿童个案下载时间", "2024-05-31", "09:00:00.000", "1"});
    fixtures::insertDateFlag(*local, {fixtures::serverLevelKey(30), "110", "2024-05-01", "08:00:00.000", ""});
    fixtures::CaseGenerator generator(options);
    fixtures::insertGeneratedCases(*local, generator, n);
    local->execute("update Child set 上传标志='1' where 数据状态='D'");
  }
  {
    auto server = testsupport::openSqliteFile(f.server);
    fixtures::createServerSchema(*server);
    fixtures::insertServerUnit(*server, {kUnit, "3201020100", "测试卫生院", "卫生院", "4", "320102"});
    fixtures::CaseGenerator generator(options);
    std::size_t made = 0;
    fixtures::insertCasesFrom(*server, [&]() -> std::optional<fixtures::GeneratedCase> {
      while (made < n) {
        auto c = generator.next();
        if (made++ % 2 == 0) return fixtures::serverCopy(std::move(c), "3201020100", "2024-05-01 08:00:00.000");
      }
      return std::nullopt;
    });
  }
}

Files copyOf(const Files& pristine, const fs::path& dir, const std::string& tag) {
  Files f{dir / (tag + "-local.db"), dir / (tag + "-server.db")};
  fs::copy_file(pristine.local, f.local, fs::copy_options::overwrite_existing);
  fs::copy_file(pristine.server, f.server, fs::copy_options::overwrite_existing);
  return f;
}

struct UploadResult {
  Timing time;
  long peakKb, baseKb;
};

struct Tap {
  std::ofstream out;
  std::size_t serverRoundTrips = 0;
};

// One upload as the run performs it; with `tap`, every statement is recorded.
UploadResult upload(const Files& f, const fs::path& hostDir, Tap* tap) {
  const std::string serverString = testsupport::sqliteConnectionString(f.server);
  std::unique_ptr<db::Connection> local = db::openConnection(testsupport::sqliteConnectionString(f.local));
  std::unique_ptr<db::Connection> server = db::openConnection(serverString);
  local->execute(kSyncPragma);
  server->execute(kSyncPragma);
  bench::TapingConnection* tapedServer = nullptr;
  if (tap) {
    local = std::make_unique<bench::TapingConnection>(std::move(local), tap->out, false);
    auto s = std::make_unique<bench::TapingConnection>(std::move(server), tap->out, true);
    tapedServer = s.get();
    server = std::move(s);
  }
  testsupport::QuietView view;
  testsupport::FixedHost host(kUnit, serverString);
  text::SettableClock clock({2024, 6, 3, 10, 16, 0, 0});
  transfer::TFormUpDownChild window({*local, view, host, clock, hostDir});
  window.run().KVServer().setConnectionString(serverString);
  window.run().KVServer().adopt(std::move(server));
  window.run().state.ServerTime = {2024, 6, 3, 10, 15, 30, 250};
  window.run().state.LongUnitCode = true;
  window.run().state.PaddedUnitCode = "3201020100";
  window.run().state.MaxCount = 1000;

  bench::resetPeakMemory();
  UploadResult r{{}, 0, bench::statusKb("VmRSS:")};
  r.time = timed([&] { upload::DirectUpload(window.run()).run(); });
  r.peakKb = bench::statusKb("VmHWM:");
  if (tapedServer) tap->serverRoundTrips = tapedServer->roundTrips();
  return r;
}

// --- the floor -----------------------------------------------------------------

Timing replay(const Files& f, const fs::path& tape) {
  bench::RawDb local(f.local), server(f.server);
  std::size_t failures = 0;
  const Timing t = timed([&] { failures = bench::replay(tape, local, server); });
  if (failures) std::cerr << "  replay: " << failures << " statements failed\n";
  return t;
}

std::int64_t scalar(const fs::path& file, const char* sql) {
  auto c = testsupport::openSqliteFile(file);
  auto cur = c->query(sql);
  return cur->next() ? cur->integer(std::size_t{0}) : -1;
}

void measure(std::size_t n, int rounds, const fs::path& root) {
  const fs::path dir = root / ("upload-" + std::to_string(n));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The transfer log lands in the current folder, as it does for a host.
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  const Files pristine{dir / "pristine-local.db", dir / "pristine-server.db"};
  std::cout << "N = " << n << ": building databases..." << std::flush;
  buildPristine(pristine, n);
  const std::int64_t pending = scalar(pristine.local,
      "select count(*) from Child where 数据状态 in ('X','T') or (数据状态='D' and 上传标志='1')");
  std::cout << " " << pending << " pending cases\n";

  // The first upload runs before anything else is held in memory, so its
  // high-water mark is the upload's own.
  std::int64_t sent = 0, sentBare = 0;
  auto measuredUpload = [&] {
    const Files measured = copyOf(pristine, dir, "run");
    const UploadResult u = upload(measured, dir, nullptr);
    sent = scalar(measured.server, "select count(*) from Child where 上传时间='2024-06-03 10:15:30.250'");
    return u;
  };
  UploadResult r = measuredUpload();
  const long peakKb = r.peakKb, baseKb = r.baseKb;

  // The tape: the statements the upload sends, recorded for the bare replay.
  const fs::path tapeFile = dir / "statements.bin";
  Tap tap{std::ofstream(tapeFile, std::ios::binary)};
  upload(copyOf(pristine, dir, "tape"), dir, &tap);
  tap.out.close();

  // Upload and bare replay take turns on fresh copies; the best of the
  // rounds counts, since other work on the machine only ever adds time.
  Timing floor{};
  for (int round = 0; round < rounds; ++round) {
    double roundCpu = r.time.cpu;
    if (round > 0) {
      const UploadResult u = measuredUpload();
      roundCpu = u.time.cpu;
      if (u.time.cpu < r.time.cpu) r.time = u.time;
    }
    const Files bare = copyOf(pristine, dir, "bare");
    const Timing t = replay(bare, tapeFile);
    std::printf("  round %d: upload %.2f s cpu, floor %.2f s cpu\n", round + 1, roundCpu, t.cpu);
    if (round == 0 || t.cpu < floor.cpu) floor = t;
    sentBare = scalar(bare.server, "select count(*) from Child where 上传时间='2024-06-03 10:15:30.250'");
  }

  const double perCase = 1e6 / static_cast<double>(pending);
  std::printf("  upload : %7.2f s wall %7.2f s cpu  %6.0f cases per cpu-second  peak RSS %.1f MB (%.1f MB before the upload)\n",
              r.time.wall, r.time.cpu, pending / r.time.cpu, peakKb / 1024.0, baseKb / 1024.0);
  std::printf("  floor  : %7.2f s wall %7.2f s cpu  %6.0f cases per cpu-second  (the recorded statements replayed bare)\n",
              floor.wall, floor.cpu, pending / floor.cpu);
  std::printf("  per case: upload %.0f us cpu, floor %.0f us cpu; overhead %.0f us (%.0f%% of the floor); %.2f round "
              "trips to the server\n",
              r.time.cpu * perCase, floor.cpu * perCase, (r.time.cpu - floor.cpu) * perCase,
              (r.time.cpu - floor.cpu) / floor.cpu * 100.0, tap.serverRoundTrips / static_cast<double>(pending));
  bench::printTableRow("upload", static_cast<std::size_t>(pending), r.time.wall, r.time.cpu, peakKb, floor.wall,
                       floor.cpu, tap.serverRoundTrips / static_cast<double>(pending));
  std::printf("  check: server rows stamped %lld, by the bare replay %lld\n", static_cast<long long>(sent),
              static_cast<long long>(sentBare));
  fs::current_path(previous);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::BenchArgs args(argc, argv);
  const fs::path root = fs::path(CASESYNC_BINARY_DIR) / "bench-tmp";
  for (std::size_t n : args.sizes) measure(n, args.rounds, root);
  return 0;
}
