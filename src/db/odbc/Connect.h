// Making and wrapping ODBC connections, below the OLE DB-form entry points
// of OdbcConnection.h: these take a connection string already in ODBC form.
//
// The text encoding of a connection follows its driver (see TextCalls.h);
// `mode` overrides it, which lets tests drive the UTF-16 calls SQL Server
// uses through the SQLite driver with ASCII text. Any thread, one
// connection per thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "db/Connection.h"
#include "db/odbc/Handles.h"
#include "db/odbc/TextCalls.h"

namespace casesync::db::odbc {

// Connects with an ODBC connection string. A SQLite database is switched to
// WAL mode, as the direct SQLite backend does, so that a second connection
// can write while this one reads. Throws db::Error with a class-08 first
// record, passwords masked, when no connection is made.
std::unique_ptr<Connection> connectOdbc(std::string_view odbcConnectionString, std::chrono::seconds loginTimeout,
                                        std::optional<TextMode> mode = std::nullopt);

// Wraps a connected handle; a borrowed handle is never disconnected or freed.
std::unique_ptr<Connection> wrapOdbc(EnvironmentHandle env, ConnectionHandle dbc,
                                     std::optional<TextMode> mode = std::nullopt);

}  // namespace casesync::db::odbc
