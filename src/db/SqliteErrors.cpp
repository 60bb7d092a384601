#include "db/SqliteErrors.h"

#include <sqlite3.h>

#include <string>

namespace casesync::db {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The SQLite ODBC driver reports nearly everything as S1000/HY000 and passes
// SQLite's own message on, so the message alone must classify as well as the
// result code would. Messages are SQLite's fixed English texts.
const char* stateFromMessage(std::string_view m, bool opening) {
  if (contains(m, "no such table") || contains(m, "no such view")) return "S0002";
  if (contains(m, "no such column")) return "42S22";
  if (contains(m, "values were supplied") || contains(m, "values for ") ||
      contains(m, "all VALUES must have the same number of terms") ||
      contains(m, "number of columns must match"))
    return "21S01";
  if (contains(m, "constraint failed")) return "23000";
  if (contains(m, "syntax error") || contains(m, "incomplete input") || contains(m, "unrecognized token") ||
      contains(m, "no such function") || contains(m, "wrong number of arguments") ||
      contains(m, "ambiguous column name") || contains(m, "misuse of aggregate"))
    return "42000";
  if (contains(m, "already exists")) return "42S01";
  if (contains(m, "no such index")) return "42S12";
  if (contains(m, "unable to open database") || contains(m, "connect failed"))
    return opening ? "08001" : "08S01";
  if (contains(m, "disk I/O error") || contains(m, "database disk image is malformed") ||
      contains(m, "is not a database"))
    return opening ? "08001" : "08S01";
  if (contains(m, "database is locked") || contains(m, "database table is locked")) return "HYT00";
  if (contains(m, "datatype mismatch")) return "22018";
  return nullptr;
}

// A SQLite database that stands in for SQL Server names its type checks by
// what they guard (width_…, number_…, date_…), so that their refusals carry
// the states SQL Server gives: string data would be truncated, invalid
// character value for cast, invalid date-time format.
const char* stateFromCheckName(std::string_view m) {
  constexpr std::string_view failed = "CHECK constraint failed: ";
  const std::size_t at = m.find(failed);
  if (at == std::string_view::npos) return nullptr;
  const std::string_view name = m.substr(at + failed.size());
  if (name.starts_with("width_")) return "22001";
  if (name.starts_with("number_")) return "22018";
  if (name.starts_with("date_")) return "22007";
  return nullptr;
}

const char* stateFromCode(int code, bool opening) {
  if (code == SQLITE_READONLY_DBMOVED) return "08S01";  // the file was deleted or moved away under us
  switch (code & 0xff) {
    case SQLITE_CANTOPEN:
      return opening ? "08001" : "08S01";
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOLFS:
      // The file can no longer be read or written: as good as a lost server.
      return opening ? "08001" : "08S01";
    case SQLITE_AUTH:
      return opening ? "08001" : "28000";
    case SQLITE_CONSTRAINT:
      return "23000";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "HYT00";
    case SQLITE_NOMEM:
      return "HY001";
    case SQLITE_INTERRUPT:
      return "HY008";
    case SQLITE_TOOBIG:
      return "22001";
    case SQLITE_MISMATCH:
      return "22018";
    case SQLITE_RANGE:
      return "07009";
    case SQLITE_MISUSE:
      return "HY010";
    default:
      return nullptr;
  }
}

}  // namespace

ErrorRecord sqliteErrorRecord(int resultCode, std::string_view message, bool opening) {
  const bool known = resultCode >= 0;
  const char* state = stateFromCheckName(message);
  // SQLITE_ERROR covers every compile-time failure; only its message tells them apart.
  if (!state && known && (resultCode & 0xff) != SQLITE_ERROR) state = stateFromCode(resultCode, opening);
  if (!state) state = stateFromMessage(message, opening);
  if (!state && opening) state = "08001";
  if (!state) state = "HY000";

  std::string description(message);
  if (description.empty() && known) description = ::sqlite3_errstr(resultCode);
  return ErrorRecord{state, std::move(description), known ? static_cast<long>(resultCode) : 0L};
}

}  // namespace casesync::db
