// BoundStatements: what casesync-appserver runs on its database for each
// recognised command (CommandShapes.h) — its own statements, every value
// bound, names written as the plug-in's commands give them and quoted only
// where a name needs it, so the same text runs on SQLite and on MariaDB in
// Oracle mode through ODBC.
//
// Each function also keeps the caller to its own business: a unit reads and
// writes only cases whose current or former location begins with its
// jurisdiction (the first 8 characters of its code, as its own page query
// asks), its own department row, and the status rows of the units below it.
// Another unit's business is refused with RequestError 403, before anything
// is written. A county-wide caller is not limited.
//
// Functions take the database session per call and keep no state, so whoever
// owns the sessions (one connection, a pool) hands one in; the session is
// used by the calling thread only for the duration of the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CommandShapes.h"
#include "Credentials.h"
#include "appserver/DataPacket.h"
#include "db/Connection.h"

namespace casesync::appserver {

struct RowChange {
  std::vector<db::Value> original, current;
};

struct ApplyOutcome {
  std::int64_t written = 0;
  std::int64_t errorCount = 0;
  struct RowError {
    std::size_t row;
    std::string message;
  };
  std::vector<RowError> errors;
};

// The location prefix a unit's cases begin with; empty for the county.
std::string jurisdictionOf(const Caller& caller);

// Checks made before any session is needed; throw RequestError 403.
void checkDownloadScope(const Caller& caller, const DownloadPage& page);
void checkDepartmentBlockScope(const Caller& caller, const DepartmentBlock& block);

DataPacket readDownloadPage(db::Connection& db, const Caller& caller, const DownloadPage& page);
DataPacket readChildFields(db::Connection& db);
DataPacket readVerification(db::Connection& db, const Caller& caller, const BatchVerification& v);
std::int64_t deleteBatch(db::Connection& db, const Caller& caller, const BatchDelete& d);
std::int64_t writeDepartmentRow(db::Connection& db, const Caller& caller, const DepartmentBlock& block);
DataPacket readDepartmentList(db::Connection& db, const Caller& caller, const DepartmentList& list);

// The appended rows of the upload into Child. `fields` are the client's
// names, each of which must be a column of the server's Child. Stops after
// more than maxErrors refused rows (-1: never).
ApplyOutcome insertCases(db::Connection& db, const Caller& caller, const std::vector<std::string>& fields,
                         const std::vector<std::vector<db::Value>>& rows, std::int64_t maxErrors);

// The edited day counts of the status list. Only 间隔天数 may differ between
// a row's original and current values; an edited row is found by all its
// original values, so a row someone changed meanwhile is a row error.
ApplyOutcome updateDepartmentDays(db::Connection& db, const Caller& caller, const DepartmentList& list,
                                  const std::vector<std::string>& fields, const std::vector<RowChange>& rows,
                                  std::int64_t maxErrors);

}  // namespace casesync::appserver
