// Where the SQLite file of a connection string lies. A SQLite "server" of a
// test or demo set-up is a file named in the configuration; named relatively,
// it belongs to the host program's folder, not to whatever folder the process
// happens to run in, and the run and the connection test must find the same
// file. Pure functions on strings; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace casesync::db {

// The string with a relative SQLite Data Source made absolute from `dir`;
// every other string (another provider, an absolute path, ":memory:") as it
// was. Throws db::Error (08001) for a string that does not parse.
std::string anchorSqliteDataSource(std::string_view connectionString, const std::filesystem::path& dir);

// The file a SQLite connection string names; empty for other providers and
// for ":memory:". Throws db::Error (08001) for a string that does not parse.
std::filesystem::path sqliteDataSourceFile(std::string_view connectionString);

}  // namespace casesync::db
