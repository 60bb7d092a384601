#include "support/SqliteFile.h"

#include <stdexcept>

#include "db/SqliteConnection.h"

namespace casesync::testsupport {

std::string sqliteConnectionString(const std::filesystem::path& file) {
  std::string path = file.string();
  // ';' would end the Data Source value early; test folders never need one.
  if (path.find(';') != std::string::npos) throw std::invalid_argument("a test database path must not contain ';'");
  return "Provider=SQLite;Data Source=" + path;
}

std::unique_ptr<db::Connection> openSqliteFile(const std::filesystem::path& file) {
  return db::openSqlite(file.string(), std::chrono::seconds(0));
}

}  // namespace casesync::testsupport
