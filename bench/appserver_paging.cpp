// Pages the changed cases of one unit from a casesync-appserver over a SQLite
// server database, the way the download through the application server does
// (pages of 100 in identifier order), and compares it with the bare
// statements run straight on the same file.
//
//   bench_appserver_paging [cases]        (default 100000)
//
// Prints cases per second for the bare statements and through the link, and
// the peak resident memory of the client and of the server. The server
// database is built by a child process first, so the client's figure is the
// paging alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "../tests/appserver/AppServerProcess.h"
#include "LinkProxy.h"
#include "Measure.h"
#include "appserver/AppSrvStatements.h"
#include "appserver/RemoteMethods.h"
#include "appserver/SocketApp.h"
#include "appserver/Wire.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/CaseWriter.h"
#include "fixtures/ChildColumns.h"
#include "fixtures/Schema.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

using namespace casesync;

namespace {

constexpr const char* kUnit = "32010201";
constexpr const char* kLowerBound = "2024-05-01 00:00:00";

void buildServer(const std::filesystem::path& file, std::size_t cases) {
  auto db = testsupport::openSqliteFile(file);
  fixtures::createServerSchema(*db);
  fixtures::CaseGeneratorOptions o;
  o.unitCode = kUnit;
  fixtures::CaseGenerator generator(o);
  const std::string padded = fixtures::padUnitCode(kUnit);
  std::size_t made = 0;
  fixtures::insertCasesFrom(*db, [&]() -> std::optional<fixtures::GeneratedCase> {
    if (made == cases) return std::nullopt;
    ++made;
    auto c = fixtures::serverCopy(generator.next(), padded, "2024-05-20 10:00:00.000");
    c["现位置"] = padded;  // every case belongs to the unit and changed after the bound
    return c;
  });
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time (user + system) this process has used so far: on a shared machine
// the wall-clock figure also counts waiting for a core, this one does not.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Pages through `page(lastId)` until an empty page; returns the rows seen.
template <class Page>
std::size_t pageAll(Page page) {
  std::string last;
  std::size_t total = 0;
  const std::size_t idColumn = fixtures::childColumnIndex("儿童内码");
  for (;;) {
    auto rows = page(last);
    if (rows.empty()) return total;
    total += rows.size();
    last = rows.back()[idColumn].toText();
  }
}

// What the server runs for one page on SQLite: the page command without its
// Oracle row-number wrapper, limited to 100 rows.
std::string bareStatement(const std::string& lastId) {
  std::string c = "SELECT * FROM Child WHERE ((现位置 like '32010201%') or (原位置 like '32010201%')) and (上传时间>'" +
                  std::string(kLowerBound) + "')";
  if (!lastId.empty()) c += " AND 儿童内码>'" + lastId + "'";
  return c + " ORDER BY 儿童内码 LIMIT 100";
}

std::string command(const std::string& lastId) {
  return appserver::downloadPageCommand(true, fixtures::padUnitCode(kUnit), std::string(kUnit) + "%", kLowerBound,
                                        lastId);
}


}  // namespace

int main(int argc, char** argv) {
  const std::size_t cases = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
  testsupport::TempDir dir("bench-appserver");
  const auto file = dir.file("server.db");

  auto started = std::chrono::steady_clock::now();
  pid_t builder = fork();
  if (builder == 0) {
    buildServer(file, cases);
    _exit(0);
  }
  int status = 0;
  waitpid(builder, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "building the server database failed\n");
    return 1;
  }
  std::printf("server database: %zu cases built in %.1f s\n", cases, seconds(std::chrono::steady_clock::now() - started));

  // The bare statements: the rewritten page query straight on the file.
  double bareWall = 0, bareCpu = 0;
  {
    auto db = testsupport::openSqliteFile(file);
    started = std::chrono::steady_clock::now();
    const double cpu = cpuSeconds();
    std::size_t n = pageAll([&](const std::string& last) {
      auto cursor = db->query(bareStatement(last));
      return appserver::readPacket(*cursor).rows;
    });
    double s = seconds(std::chrono::steady_clock::now() - started);
    bareWall = s;
    bareCpu = cpuSeconds() - cpu;
    std::printf("bare statements: %zu cases in %.2f s = %.0f cases/s (%.2f s CPU)\n", n, s, n / s, bareCpu);
  }

  testsupport::AppServerProcess server({file, "", "", dir.file("server.log"), {}});
  // The link runs through a counting proxy (no delay, no cap) for the bytes on the wire.
  bench::LinkProxy proxy({server.port()});
  appserver::SocketApp link;
  link.setAddress("127.0.0.1");
  link.setPort(proxy.port());
  link.setServerName(std::string(appserver::wire::DefaultServerName));
  link.open();
  started = std::chrono::steady_clock::now();
  const double cpu = cpuSeconds();
  std::size_t pages = 0;
  std::size_t n = pageAll([&](const std::string& last) {
    ++pages;
    auto data = appserver::GetChildData(link, command(last));
    return std::move(data.packet.rows);
  });
  double s = seconds(std::chrono::steady_clock::now() - started);
  const double clientCpu = cpuSeconds() - cpu;
  const double serverCpu = bench::processCpuSeconds(server.pid());
  long serverKb = server.peakMemoryKb();
  const double bytes = static_cast<double>(proxy.counters().bytesUp + proxy.counters().bytesDown);
  link.close();
  server.stop();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("through the link: %zu cases in %zu calls, %.2f s = %.0f cases/s (CPU: client %.2f s, server %.2f s)\n",
              n, pages, s, n / s, clientCpu, serverCpu);
  std::printf("peak memory: client %ld kB, server %ld kB\n", usage.ru_maxrss, serverKb);
  std::printf("on the wire: %.0f bytes up, %.0f bytes down, %.1f bytes per case\n",
              static_cast<double>(proxy.counters().bytesUp.load()), static_cast<double>(proxy.counters().bytesDown.load()),
              bytes / static_cast<double>(n ? n : 1));
  // Client and server together do what the bare statements do in one process.
  bench::printTableRow("app paging", n, s, clientCpu + serverCpu, usage.ru_maxrss, bareWall, bareCpu,
                       static_cast<double>(pages) / static_cast<double>(n ? n : 1), bytes / static_cast<double>(n ? n : 1));
  return n == cases ? 0 : 1;
}
