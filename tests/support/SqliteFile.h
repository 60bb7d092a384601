// SQLite database files for tests and tools: the connection string that
// configuration would carry for one, and a connection opened on it.
// Free functions; the returned connection belongs to the caller.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "db/Connection.h"

namespace casesync::testsupport {

// "Provider=SQLite;Data Source=<path>", for code under test that opens its
// own connections from configured strings.
std::string sqliteConnectionString(const std::filesystem::path& file);
// Opens (creating when missing) the file with the SQLite backend directly, so
// that SQLite-only tests and tools do not depend on the ODBC backend.
std::unique_ptr<db::Connection> openSqliteFile(const std::filesystem::path& file);

}  // namespace casesync::testsupport
