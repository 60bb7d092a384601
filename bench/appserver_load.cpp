// A county's load on one casesync-appserver: N units run `casesync run` at
// the same moment, each with its own local database, pending cases and cases
// to fetch (support/CountyLoad.h).
//
//   bench_appserver_load [--units N] [--sessions S] [--backend sqlite|mariadb]
//                        [--up K] [--down M] [--dir DIR]
//
// Prints one table row: completed/failed units, cases lost, calls per second,
// p50/p99 call latency at the server, the server's peak resident memory and
// the wall time. Exits 1 when a unit failed or a case was lost. For MariaDB a
// throwaway server is started in DIR (scripts/mariadb-throwaway) and removed
// afterwards.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/CountyLoad.h"
#include "support/MariaDb.h"

using namespace casesync;

int main(int argc, char** argv) {
  testsupport::CountyLoadOptions o;
  o.units = 200;
  o.dbSessions = 4;
  std::string backend = "sqlite";
  std::filesystem::path dir = std::filesystem::path(CASESYNC_BINARY_DIR) / "load-work";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--units") o.units = std::atoi(v.c_str());
    else if (a == "--sessions") o.dbSessions = std::atoi(v.c_str());
    else if (a == "--backend") backend = v;
    else if (a == "--up") o.casesUp = std::atoi(v.c_str());
    else if (a == "--down") o.casesDown = std::atoi(v.c_str());
    else if (a == "--dir") dir = v;
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 64;
    }
  }
  o.dir = dir / (backend + "-" + std::to_string(o.units) + "-" + std::to_string(o.dbSessions));
  o.cli = std::filesystem::path(CASESYNC_BINARY_DIR) / "tools" / "casesync" / "casesync";
  std::optional<testsupport::MariaDbServer> mariadb;
  if (backend == "mariadb") {
    mariadb.emplace(dir / "mariadb");
    o.mariaDbServer = mariadb->dir().string();
  }
  const auto r = testsupport::runCountyLoad(o);
  std::printf("%s\n", testsupport::describe(o, r).c_str());
  if (!r.firstFailure.empty()) std::fprintf(stderr, "first failed run:\n%s\n", r.firstFailure.c_str());
  return r.failed == 0 && r.casesLost == 0 ? 0 : 1;
}
