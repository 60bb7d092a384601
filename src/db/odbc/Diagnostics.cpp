/*
 * Turns an ODBC handle's diagnostic records into ErrorRecords. readDiagnostics reads records up to
 * the policy's cap, reclassifies the SQLite driver's generic states, and maps 42S02 to S0002. It
 * adds one HY000 record when none was read, and while connecting it puts an 08001 record first.
 * diagnosticsPolicyFor sets the cap from the driver name.
 */
#include "db/odbc/Diagnostics.h"

#include <string>

#include "db/SqliteErrors.h"
#include "text/AsciiCase.h"

namespace casesync::db::odbc {

namespace {

// ODBC 3 drivers say 42S02 for a missing table where SQL Server's own
// provider says S0002, and the exchange tells a missing table by S0002.
void toServerState(ErrorRecord& record) {
  if (record.sqlState == "42S02") record.sqlState = "S0002";
}

void classifySqliteMessage(ErrorRecord& record, bool connecting) {
  if (record.sqlState != "HY000" && record.sqlState != "S1000") return;
  // The driver's native error is SQLite's result code where it has one.
  int resultCode = record.nativeError > 0 && record.nativeError <= 0xFFFF ? static_cast<int>(record.nativeError) : -1;
  record.sqlState = sqliteErrorRecord(resultCode, record.description, connecting).sqlState;
}

}  // namespace

DiagnosticsPolicy diagnosticsPolicyFor(std::string_view driver) {
  DiagnosticsPolicy policy;
  policy.sqliteDriver = text::containsIgnoringAsciiCase(driver, "sqlite");
  // A case-blind substring match, so "SQLite3 ODBC Driver" or "PostgreSQL Unicode" limits reading
  // to one record; other drivers keep 16.
  if (policy.sqliteDriver || text::containsIgnoringAsciiCase(driver, "psql") || text::containsIgnoringAsciiCase(driver, "postgres"))
    policy.maxRecords = 1;
  return policy;
}

std::vector<ErrorRecord> readDiagnostics(TextCalls& text, SQLSMALLINT handleType, SQLHANDLE handle,
                                         const DiagnosticsPolicy& policy, std::string_view operation) {
  std::vector<ErrorRecord> records;
  for (int number = 1; handle != SQL_NULL_HANDLE && number <= policy.maxRecords; ++number) {
    ErrorRecord record;
    SQLRETURN rc = text.diagRecord(handleType, handle, static_cast<SQLSMALLINT>(number), record);
    if (!SQL_SUCCEEDED(rc)) break;
    if (policy.sqliteDriver) classifySqliteMessage(record, policy.connecting);
    toServerState(record);
    records.push_back(std::move(record));
  }
  if (records.empty())
    records.push_back(ErrorRecord{"HY000", std::string(operation) + " failed and the driver gave no reason", 0});
  if (policy.connecting) asConnectionFailure(records);
  return records;
}

void asConnectionFailure(std::vector<ErrorRecord>& records) {
  // An 08001 copying the first record's text and native error goes in front, unless that record
  // already counts as a connection failure.
  if (records.empty())
    records.push_back(ErrorRecord{"08001", "the connection could not be made", 0});
  else if (!isConnectionFailure(records.front().sqlState))
    records.insert(records.begin(), ErrorRecord{"08001", records.front().description, records.front().nativeError});
}

}  // namespace casesync::db::odbc
