/*
 * Parses a connection string, finds the file that a SQLite Data Source names, and rebuilds the
 * string with a relative file joined to a given folder.
 */
#include "db/SqliteDataSource.h"

#include "db/ConnectionString.h"
#include "text/AsciiCase.h"

namespace casesync::db {

namespace {

constexpr std::string_view kDataSource = "Data Source";

bool isDataSourceKey(std::string_view key) { return text::equalsIgnoringAsciiCase(key, kDataSource); }

std::filesystem::path namedFile(const ConnectionString& cs) {
  // Non-SQLite providers and the :memory: database name no file, which is returned as an empty
  // path.
  if (cs.providerName() != "SQLITE") return {};
  std::filesystem::path file = cs.get(kDataSource);
  if (file == ":memory:") return {};
  return file;
}

}  // namespace

std::string anchorSqliteDataSource(std::string_view connectionString, const std::filesystem::path& dir) {
  const ConnectionString cs = ConnectionString::parse(connectionString);
  const std::filesystem::path file = namedFile(cs);
  if (file.empty() || file.is_absolute()) return std::string(connectionString);
  const std::string anchored = (dir / file).lexically_normal().string();
  std::string out;
  // Each entry keeps its own key spelling and is re-encoded by connectionStringValue. Only the
  // Data Source value, matched case-insensitively, changes: dir /opt/app with db/x.sqlite gives
  // /opt/app/db/x.sqlite.
  for (const auto& [key, value] : cs.entries()) {
    if (!out.empty()) out += ';';
    out += key + "=" + connectionStringValue(isDataSourceKey(key) ? anchored : value);
  }
  return out;
}

std::filesystem::path sqliteDataSourceFile(std::string_view connectionString) {
  return namedFile(ConnectionString::parse(connectionString));
}

}  // namespace casesync::db
