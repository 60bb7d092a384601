// CountyLoad: many units syncing at once through one casesync-appserver, for
// the multi-unit test and the load benchmark.
//
// Each unit is a host folder of its own (configuration in application-server
// mode, a local SQLite database with its own pending cases) and the server
// holds cases of each unit for it to fetch. Each unit has a token of its own
// (the server's units file, tokens made by `casesync-appserver new-token`).
// All units run `casesync run` at
// the same moment, as separate processes, against one server. Afterwards the
// databases are checked: every pending case on the server exactly once and
// marked sent locally, every case to fetch arrived. Figures come from the
// server's log (one line per call) and its peak memory.
//
// One thread; the units are child processes.
#pragma once

#include <filesystem>
#include <string>

namespace casesync::testsupport {

struct CountyLoadOptions {
  int units = 10;
  int casesUp = 20;     // pending cases per unit
  int casesDown = 20;   // cases per unit waiting on the server
  int dbSessions = 4;
  std::filesystem::path dir;       // host folders, server log, SQLite server file
  std::string mariaDbServer;       // folder of a running throwaway MariaDB; empty: SQLite
  std::filesystem::path cli;       // the casesync program
};

struct CountyLoadResult {
  int completed = 0;     // runs that ended with status 0
  int failed = 0;
  long casesLost = 0;    // cases marked sent but not on the server; for completed runs also
                         // cases still pending or not fetched
  long calls = 0;
  double seconds = 0;    // from the first unit's start to the last unit's end
  double callsPerSecond = 0;
  long p50Ms = 0, p99Ms = 0;
  long peakServerKb = 0;
  std::string firstFailure;  // output of the first failed run, for a message
};

CountyLoadResult runCountyLoad(const CountyLoadOptions& options);

// One line of figures, for a table.
std::string describe(const CountyLoadOptions& options, const CountyLoadResult& result);

}  // namespace casesync::testsupport
