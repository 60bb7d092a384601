// The SQLite backend of db::Connection: T-SQL is rewritten into SQLite SQL
// (TsqlDialect.h) and SQLite failures carry SQL Server's SQLSTATEs
// (SqliteErrors.h), so the exchange runs unchanged on a local SQLite file.
//
// openSqlite owns the handle it opens and closes it with the connection.
// adoptSqlite wraps a host's open handle without owning it: closing or
// destroying the wrapper only detaches, and the host's settings (journal
// mode, busy time-out) are left as the host made them. A connection and its
// cursors are used from one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "db/Connection.h"

struct sqlite3;

namespace casesync::db {

// Opens (creating when missing) the database file at `path`, in WAL mode so
// that a second connection to the same file can read while this one writes.
// A statement that finds the file locked waits up to `timeout` (0: one minute)
// before it fails with HYT00. Throws db::Error 08001 when the file cannot be
// opened or is not a database.
std::unique_ptr<Connection> openSqlite(const std::string& path, std::chrono::seconds timeout);
// Access::ReadOnly: the file must exist, is never created or written, and its
// journal mode is left as it is; a statement that writes fails.
std::unique_ptr<Connection> openSqlite(const std::string& path, std::chrono::seconds timeout, Access access);

// Wraps the host's open handle; never closes it. Throws db::Error 08001 for a null handle.
std::unique_ptr<Connection> adoptSqlite(sqlite3* db);

}  // namespace casesync::db
