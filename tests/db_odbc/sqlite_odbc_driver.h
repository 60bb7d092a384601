// Registers the SQLite ODBC driver for this test process only: writes an
// odbcinst.ini (driver "SQLite3") and an odbc.ini (DSN "casesync_test",
// whose database file is chosen per test through the connection string) to
// a test folder and points unixODBC at it through ODBCSYSINI/ODBCINI. No
// system file is read or changed. Registration happens once, before the
// first ODBC call of the process; the folder goes at exit. Test thread only.
#pragma once

#include <dlfcn.h>
#include <glob.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"

namespace casesync::db::testing {

inline std::string sqliteOdbcDriverLibrary() {
  glob_t found{};
  std::string path;
  if (::glob("/usr/lib/*/odbc/libsqlite3odbc.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
    path = found.gl_pathv[0];
  ::globfree(&found);
  if (path.empty()) throw std::runtime_error("libsqlite3odbc.so not found: run scripts/install-deps");
  return path;
}

class SqliteOdbcRegistration {
 public:
  SqliteOdbcRegistration() {
    const std::filesystem::path& dir = folder_.path();
    std::ofstream(dir / "odbcinst.ini") << "[SQLite3]\nDriver=" << sqliteOdbcDriverLibrary() << "\n";
    // unixODBC loads its configuration library for a DSN look-up and unloads
    // it afterwards with the cache it built still allocated, which make
    // test-asan reports as a leak of no known module. Kept loaded, the cache
    // stays reachable, as it is in a program that keeps its connections.
    ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    // StepAPI=1: the driver steps through results instead of loading them whole.
    std::ofstream(dir / "odbc.ini") << "[casesync_test]\nDriver=SQLite3\nStepAPI=1\n";
    ::setenv("ODBCSYSINI", dir.c_str(), 1);
    ::setenv("ODBCINSTINI", "odbcinst.ini", 1);
    ::setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
  }

 private:
  testsupport::TempDir folder_{"odbcini"};
};

inline void registerSqliteOdbcDriver() { static const SqliteOdbcRegistration registration; }

// An OLE DB-form connection string reaching `file` through the SQLite ODBC driver.
inline std::string sqliteOdbcConnectionString(const std::filesystem::path& file) {
  registerSqliteOdbcDriver();
  return "Provider=MSDASQL;Driver=SQLite3;Database=" + file.string() + ";StepAPI=1";
}

}  // namespace casesync::db::testing
