// The ODBC backend of db::Connection (unixODBC): SQL Server through FreeTDS
// or Microsoft's driver, and any ODBC data source.
//
// Statements go to SQL Server unchanged. When the driver says the database
// is SQLite (the SQLite ODBC driver), statements are first rewritten by the
// T-SQL dialect layer and the file runs in WAL mode, exactly as on the direct
// SQLite backend.
//
// The returned connection owns its handles, except for an adopted host
// connection, which is borrowed: it is never disconnected or freed. A
// connection and its cursors are used from one thread at a time.
#pragma once

#include <memory>

#include "db/Connection.h"
// openOdbcConnection(connectionString, timeout), as openConnection calls it:
// the OLE DB form (SQL Server providers SQLOLEDB, MSOLEDBSQL, SQLNCLI, or
// MSDASQL with a DSN or driver string); `timeout` is the login time-out.
// Throws db::Error with a class-08 first record when no connection is made;
// no message carries the password.

namespace casesync::db {

std::unique_ptr<Connection> openOdbcConnection(std::string_view connectionString, std::chrono::seconds timeout);

// Wraps the host's open connection handle (an SQLHDBC) without owning it.
// Throws db::Error (08003) for a null handle.
std::unique_ptr<Connection> adoptOdbc(void* hdbc);

}  // namespace casesync::db
