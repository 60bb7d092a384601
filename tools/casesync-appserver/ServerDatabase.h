// ServerDatabase: what casesync-appserver knows about the database behind it
// apart from the commands — which engine it is, how a session of it is opened
// and prepared, how the server's own statements name tables and columns, and
// how to ask whether the database still answers.
//
// The engines: SQLite (the embedded default; the Oracle commands are
// rewritten, see OracleRewrite.h) and MariaDB reached through ODBC, which
// each session puts in Oracle mode itself so the commands run as the plug-in
// sends them. Any other database gets the commands unchanged.
//
// Pure functions apart from openServerSession and answers, which use the
// connection they are given; a connection is used by one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "db/Connection.h"

namespace casesync::appserver {

enum class Engine { Sqlite, MariaDb, Other };

Engine engineOf(const db::Connection& connection);

// Opens a session of the database and prepares it: MariaDB gets Oracle mode
// (sql_mode=ORACLE) and read-committed isolation, so that one unit's batch
// never waits on the gap locks of another unit's. Throws db::Error (class 08
// when the database cannot be reached).
std::unique_ptr<db::Connection> openServerSession(const std::string& connectionString,
                                                  std::chrono::seconds loginTimeout = std::chrono::seconds(5));

// A table or column name in a statement the server builds itself. Names reach
// an Oracle-style database as the command gave them, unquoted: there an
// unquoted Child and CHILD are one table, a quoted "Child" another one. Only a
// name that is not a plain word is quoted. SQLite keeps its quoting, which
// there changes nothing.
std::string sqlName(std::string_view name, Engine engine);

// True when the database answers a trivial query on this connection. Never
// throws.
bool answers(db::Connection& connection) noexcept;

}  // namespace casesync::appserver
