/*
 * Builds the default connection string for the host folder's SQLite file, and opens a connection,
 * turning a failure into one error line and a null result.
 */
#include "LocalDatabase.h"

#include "db/ConnectionString.h"

namespace casesync::cli {

std::string defaultLocalConnection(const std::filesystem::path& hostDir) {
  std::string file = (hostDir / "local.db").lexically_normal().string();
  // Quoting doubles inner quotes so the path survives as one value: a"b;c becomes "a""b;c".
  if (file.find_first_of(";\"") != std::string::npos) {
    std::string quoted = "\"";
    for (char c : file) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    file = quoted + "\"";
  }
  return "Provider=SQLite;Data Source=" + file;
}

std::unique_ptr<db::Connection> openLocalDatabase(std::string_view command, const std::string& connectionString,
                                                  std::ostream& err) {
  try {
    return db::openConnection(connectionString);
  } catch (const std::exception& e) {
    std::string shown = connectionString;
    // If redaction cannot parse the string, the raw string is shown instead.
    try {
      shown = db::ConnectionString::parse(connectionString).redacted();
    } catch (const std::exception&) {
    }
    err << "casesync " << command << ": cannot open the local database (" << shown << "): " << e.what() << "\n";
    return nullptr;
  }
}

}  // namespace casesync::cli
