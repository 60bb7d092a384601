// The application-server path over a slow link: the plug-in's download and
// upload through the application server, talking to a real casesync-appserver
// through LinkProxy (a loopback proxy that delays each direction and caps
// the bit rate). Beside each wall time it sets the model floor — the round
// trips times the round-trip time, plus the bytes over the rate — and the
// ratio of the two: what the link costs in waiting beyond the least any
// exchange of those bytes in those round trips must cost.
//
//   bench_wan [--delay-ms D] [--mbit R] [--down N] [--up M]
//             defaults: 25 ms each way, 2 Mbit/s, 10 000 cases down, 1 000 up
//
// Round trips are counted by the proxy (a request after an answer), bytes as
// they pass it, both directions. The processor time of client and server is
// shown beside: the steps run one page at a time, so on a loaded machine the
// time they wait for a core adds to the wall time on top of the link. Rows start with "bench-wan-row" for
// scripts/bench-wan. The databases are built by a child process first; all
// files go to a scratch folder, removed at the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <optional>
#include <string>

#include "../tests/appserver/AppServerProcess.h"
#include "LinkProxy.h"
#include "Measure.h"
#include "appserver/AppSrvSession.h"
#include "host/ConfigHostServices.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/CaseWriter.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/QuietView.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"
#include "text/SettableClock.h"
#include "transfer/UpDownChild.h"

using namespace casesync;

namespace {

constexpr const char* kUnit = "32010201";

struct Settings {
  double delayMs = 25, mbit = 2;
  std::size_t down = 10000, up = 1000;
};

fixtures::CaseGeneratorOptions generatorFor(std::int64_t firstSequence, std::uint64_t seed) {
  fixtures::CaseGeneratorOptions o;
  o.unitCode = kUnit;
  o.seed = seed;
  o.firstSequence = firstSequence;
  o.emptySexPercent = 0;
  o.movedPercent = 0;
  return o;
}

// The server holds `down` cases of the unit changed since the unit's last
// download; the unit holds `up` cases of its own waiting to be uploaded.
void build(const std::filesystem::path& serverFile, const std::filesystem::path& localFile, const Settings& s) {
  {
    auto server = testsupport::openSqliteFile(serverFile);
    fixtures::createServerSchema(*server);
    fixtures::CaseGenerator generator(generatorFor(1, 20240601));
    const std::string padded = fixtures::padUnitCode(kUnit);
    std::size_t made = 0;
    fixtures::insertCasesFrom(*server, [&]() -> std::optional<fixtures::GeneratedCase> {
      if (made == s.down) return std::nullopt;
      ++made;
      auto c = fixtures::serverCopy(generator.next(), padded, "2024-05-30 10:00:00.000");
      c["现位置"] = padded;
      return c;
    });
  }
  auto local = testsupport::openSqliteFile(localFile);
  fixtures::createLocalSchema(*local);
  fixtures::insertVaccineTable(*local);
  fixtures::insertDateFlag(*local, {"ChildDown", "儿童个案下载时间", "2024-05-29", "09:30:00.000", "1"});
  fixtures::CaseGenerator generator(generatorFor(500000, 7));
  std::size_t made = 0;
  fixtures::insertCasesFrom(*local, [&]() -> std::optional<fixtures::GeneratedCase> {
    if (made == s.up) return std::nullopt;
    ++made;
    auto c = generator.next();
    c["数据状态"] = "T";
    c["上传标志"] = "0";
    return c;
  });
}

// Processor seconds (user and system) of this process.
double ownCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Phase {
  const char* name;
  std::size_t cases;
  double wall, cpu;  // cpu: client and server together
  std::uint64_t trips, bytes;
  bool failed;
};

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--delay-ms") s.delayMs = std::atof(argv[i + 1]);
    else if (a == "--mbit") s.mbit = std::atof(argv[i + 1]);
    else if (a == "--down") s.down = std::strtoull(argv[i + 1], nullptr, 10);
    else if (a == "--up") s.up = std::strtoull(argv[i + 1], nullptr, 10);
  }
  testsupport::TempDir dir("bench-wan");
  const auto serverFile = dir.file("server.db"), localFile = dir.file("local.db");
  const pid_t builder = ::fork();
  if (builder == 0) {
    build(serverFile, localFile, s);
    std::fflush(stdout);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(builder, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_wan: building the databases failed\n");
    return 1;
  }

  testsupport::AppServerProcess server({serverFile, "", "", dir.file("server.log"), {}});
  bench::LinkProxy::Options link;
  link.targetPort = server.port();
  link.delay = std::chrono::microseconds(static_cast<long long>(s.delayMs * 1000));
  link.bitsPerSecond = s.mbit * 1e6;
  link.lifetime = std::chrono::seconds(1800);
  bench::LinkProxy proxy(link);
  {
    std::filesystem::create_directories(dir.path() / "INI");
    std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary)
        << "[AppServer]\r\nSrvConType=1\r\nServerAddr=127.0.0.1\r\nServerPort=" << proxy.port() << "\r\n";
  }

  auto local = testsupport::openSqliteFile(localFile);
  // As in the other benchmarks: with FULL every autocommit of the merge waits
  // for a disk sync, and the figure would measure the disk, not the link.
  local->execute("PRAGMA synchronous=NORMAL");
  testsupport::QuietView view;
  host::ConfigHostServices host(dir.path(), host::ShareData{kUnit, 0});
  text::SettableClock clock{text::LocalDateTime{2024, 6, 1, 9, 30, 15, 0}};

  // One step as a run performs it: a shown window, a connected session, the step.
  auto runPhase = [&](const char* name, std::size_t cases, void (appserver::AppSrvSession::*step)()) {
    transfer::TFormUpDownChild window({*local, view, host, clock, dir.path()});
    window.dispatch([&] { window.FormShow(); });
    proxy.resetCounters();
    const double cpu0 = ownCpuSeconds() + bench::processCpuSeconds(server.pid());
    const auto started = std::chrono::steady_clock::now();
    appserver::AppSrvSession session(window.run());
    bool failed = !session.ConnectAppSrv();
    if (!failed) window.dispatch([&] { (session.*step)(); });
    failed = failed || window.stepFailed();
    session.CloseSocketApp();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = ownCpuSeconds() + bench::processCpuSeconds(server.pid()) - cpu0;
    return Phase{name, cases, wall, cpu, proxy.counters().exchanges.load(),
                 proxy.counters().bytesUp.load() + proxy.counters().bytesDown.load(), failed};
  };
  const Phase phases[] = {runPhase("wan down", s.down, &appserver::AppSrvSession::AppSrvDownLoad),
                          runPhase("wan up", s.up, &appserver::AppSrvSession::AppSrvUpLoad)};

  const double rtt = 2 * s.delayMs / 1000.0, bitsPerSecond = s.mbit * 1e6;
  std::printf("link: %.0f ms each way (round trip %.0f ms), %.2f Mbit/s each way\n", s.delayMs, rtt * 1000, s.mbit);
  int rc = 0;
  for (const Phase& p : phases) {
    const double floor = static_cast<double>(p.trips) * rtt + static_cast<double>(p.bytes) * 8 / bitsPerSecond;
    std::printf("bench-wan-row\t%s\t%zu\t%.3f\t%llu\t%llu\t%.3f\t%.3f\t%.3f\t%s\n", p.name, p.cases, p.wall,
                static_cast<unsigned long long>(p.trips), static_cast<unsigned long long>(p.bytes), p.cpu, floor,
                floor > 0 ? p.wall / floor : -1.0, p.failed ? "failed" : "ok");
    if (p.failed) rc = 1;
  }
  return rc;
}
