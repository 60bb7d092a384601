// Opening a SQLite database file through the ordinary connection string, the
// way configuration hands one to the exchange.
// Free functions; the returned connection belongs to the caller.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "db/Connection.h"

namespace casesync::testsupport {

// "Provider=SQLite;Data Source=<path>"
std::string sqliteConnectionString(const std::filesystem::path& file);
// Opens (creating when missing) the file.
std::unique_ptr<db::Connection> openSqliteFile(const std::filesystem::path& file);

}  // namespace casesync::testsupport
