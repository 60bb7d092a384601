// The local database of a command that plays the host: where it is unless
// the command line names it, and opening it with a message that names the
// database without its password. Free functions; the command's thread.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "db/Connection.h"

namespace casesync::cli {

// "Provider=SQLite;Data Source=local.db" in the host folder, the path quoted
// when it holds ';' or '"'.
std::string defaultLocalConnection(const std::filesystem::path& hostDir);

// The open connection, or null after "casesync COMMAND: cannot open the local
// database (…): reason" on `err`.
std::unique_ptr<db::Connection> openLocalDatabase(std::string_view command, const std::string& connectionString,
                                                  std::ostream& err);

}  // namespace casesync::cli
