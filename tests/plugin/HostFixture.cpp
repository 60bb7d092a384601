/*
 * Builds the surroundings a host gives a plug-in call: the constructor fills the host folder
 * through WindowFixture, adds a date flag and the server schema, and opens its own read-write
 * handle on local.db. It then sets the host folder and the shared record in the host-services
 * library. countCases and closeHandle work on that handle, and the destructor closes whatever is
 * left open. pluginEntryPoint loads the plug-in once per process and looks up an entry point by
 * name.
 */
#include "HostFixture.h"

#include <dlfcn.h>

#include <stdexcept>

#include "casesync/publicdll.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/SqliteFile.h"

namespace casesync::testing {

HostFixture::HostFixture(std::string_view ini, std::string unitCode) : files(unitCode, ini) {
  files.addConformingData();
  fixtures::insertDateFlag(*files.local, {fixtures::serverLevelKey(30), "110", "2024-05-01", "08:00", ""});
  fixtures::createServerSchema(*testsupport::openSqliteFile(files.dir.file("server.db")));

  // Opened without SQLITE_OPEN_CREATE, so a missing local.db throws here instead of leaving a new
  // empty file. The 5000 ms busy timeout lets the host's own queries wait out locks the plug-in
  // holds.
  if (::sqlite3_open_v2(files.dir.file("local.db").c_str(), &handle_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open the host's handle on local.db");
  ::sqlite3_busy_timeout(handle_, 5000);
  SetHostDir(files.dir.path().c_str());
  // Rights 0; the unit code matches the one WindowFixture was built with.
  SetShareData(unitCode.c_str(), 0);
}

HostFixture::~HostFixture() {
  // Null after a successful closeHandle, so nothing is closed twice; sqlite3_close_v2 defers the
  // close while statements are still alive.
  if (handle_) ::sqlite3_close_v2(handle_);
}

long long HostFixture::countCases() const {
  sqlite3_stmt* statement = nullptr;
  if (::sqlite3_prepare_v2(handle_, "select count(*) from Child", -1, &statement, nullptr) != SQLITE_OK) return -1;
  // -1 both when preparing fails and when no row comes back, so a dead handle shows as -1.
  const long long count = ::sqlite3_step(statement) == SQLITE_ROW ? ::sqlite3_column_int64(statement, 0) : -1;
  ::sqlite3_finalize(statement);
  return count;
}

int HostFixture::closeHandle() {
  const int rc = ::sqlite3_close(handle_);
  // On failure (for example SQLITE_BUSY) the handle is kept, so the destructor still closes it.
  if (rc == SQLITE_OK) handle_ = nullptr;
  return rc;
}

CsShowWindowFunction pluginEntryPoint(const char* name) {
  // Loaded once and never unloaded: the test program's QApplication lives
  // on after every test, as a host's does.
  static void* const plugin = ::dlopen(CASESYNC_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  // The static stays null after a failed dlopen, so every later call tries nothing and throws
  // again.
  if (!plugin) throw std::runtime_error(std::string("cannot load the plug-in: ") + ::dlerror());
  void* symbol = ::dlsym(plugin, name);
  if (!symbol) throw std::runtime_error(std::string("the plug-in does not export ") + name);
  return reinterpret_cast<CsShowWindowFunction>(symbol);
}

}  // namespace casesync::testing
