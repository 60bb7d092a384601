// ServerDatabase: what casesync-appserver knows about the database behind it
// apart from its statements (BoundStatements.h) — which engine it is, how a
// session of it is opened and prepared, and how to ask whether the database
// still answers.
//
// The engines: SQLite (the embedded default) and MariaDB reached through
// ODBC, which each session puts in Oracle mode itself, so that unquoted
// names fold as they do for the plug-in's own Oracle connections. Any other
// database gets its sessions as they open.
//
// Pure functions apart from openServerSession and answers, which use the
// connection they are given; a connection is used by one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>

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

// True when the database answers a trivial query on this connection. Never
// throws.
bool answers(db::Connection& connection) noexcept;

}  // namespace casesync::appserver
