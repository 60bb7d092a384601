// The one place where ODBC diagnostic records become casesync's error list.
//
// Records are read defensively: reading stops at the first SQL_NO_DATA or
// failing call and after a fixed number of records, and for drivers known to
// crash under unixODBC when asked for records past the first (the SQLite and
// PostgreSQL drivers) only the first is read. SQLSTATEs come out as SQL
// Server gives them to the rest of the system, so failures classify alike on
// every backend. Called on the thread that made the failing call.
#pragma once

#include <sql.h>

#include <string_view>
#include <vector>

#include "db/Error.h"
#include "db/odbc/TextCalls.h"

namespace casesync::db::odbc {

struct DiagnosticsPolicy {
  int maxRecords = 16;
  // The SQLite ODBC driver reports nearly every failure as the generic
  // HY000 (S1000) with SQLite's own message; those are classified by the same
  // rules as on the direct SQLite backend.
  bool sqliteDriver = false;
  // Failures while connecting are connection failures (class 08) whatever
  // the driver calls them.
  bool connecting = false;
};

// The policy for a driver, from its name, file name or DBMS name.
DiagnosticsPolicy diagnosticsPolicyFor(std::string_view driver);

// Puts a class-08 record first, so that a failure while connecting reads as
// a failed connection; the driver's own records (28000 bad login, IM002
// unknown driver …) stay behind it.
void asConnectionFailure(std::vector<ErrorRecord>& records);

// Reads the diagnostics `handle` holds after a failed call. Never empty: when
// the driver left no record, one general error naming `operation` stands in.
std::vector<ErrorRecord> readDiagnostics(TextCalls& text, SQLSMALLINT handleType, SQLHANDLE handle,
                                         const DiagnosticsPolicy& policy, std::string_view operation);

}  // namespace casesync::db::odbc
