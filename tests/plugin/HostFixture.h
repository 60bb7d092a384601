// What a host has around a call of the plug-in, for the entry tests: a host
// folder with INI/KVINI.ini, the local database (fixture schema, vaccine
// table, one conforming case) and the server database the configuration
// names; the shared record and host folder set in libpublicdll; and the
// host's own sqlite3 handle on the local database, opened and closed here as
// a host does. The plug-in is loaded once per test program with dlopen,
// from the build tree, the way casesync-host loads it.
// Test thread only.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "casesync/casesync.h"
#include "transfer/WindowFixture.h"

namespace casesync::testing {

class HostFixture {
 public:
  explicit HostFixture(std::string_view ini = kPlainIni, std::string unitCode = "32010201");
  ~HostFixture();
  HostFixture(const HostFixture&) = delete;
  HostFixture& operator=(const HostFixture&) = delete;

  CsHostConnection connection() const { return CsHostConnection{CS_HOST_SQLITE, handle_}; }
  // The host's own query on its handle; -1 when the handle no longer works.
  long long countCases() const;
  // Closes the handle with sqlite3_close, which refuses while any statement
  // made on it is still alive; the result code.
  int closeHandle();

  WindowFixture files;

 private:
  sqlite3* handle_ = nullptr;
};

// An entry point of the plug-in (ShowUpDnChild or ShowDataTran).
CsShowWindowFunction pluginEntryPoint(const char* name);

}  // namespace casesync::testing
