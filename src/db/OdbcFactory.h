// The ODBC backend's entry point, as openConnection calls it for the SQL
// Server providers (SQLOLEDB, MSOLEDBSQL, SQLNCLI) and MSDASQL. Implemented
// in src/db/odbc/. Any thread; the connection it returns is used from one
// thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "db/Connection.h"

namespace casesync::db {

// `connectionString` is the OLE DB form exactly as configured; throws
// db::Error (class 08) when no connection can be made within `timeout`.
std::unique_ptr<Connection> openOdbcConnection(std::string_view connectionString, std::chrono::seconds timeout);

}  // namespace casesync::db
