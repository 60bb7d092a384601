#include "ServerDatabase.h"

#include <strings.h>

namespace casesync::appserver {

namespace {

bool startsWithNoCase(const std::string& text, const char* prefix) {
  return ::strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

}  // namespace

Engine engineOf(const db::Connection& connection) {
  const std::string dbms = connection.dbmsName();
  if (startsWithNoCase(dbms, "SQLite")) return Engine::Sqlite;
  // MySQL, which the same driver reaches, has no Oracle mode: it is "other".
  if (startsWithNoCase(dbms, "MariaDB")) return Engine::MariaDb;
  return Engine::Other;
}

std::unique_ptr<db::Connection> openServerSession(const std::string& connectionString,
                                                  std::chrono::seconds loginTimeout) {
  auto connection = db::openConnection(connectionString, loginTimeout);
  if (engineOf(*connection) == Engine::MariaDb) {
    // ORACLE alone would drop the strict mode, and with it the refusal of a
    // value that does not fit its column: MariaDB would cut it and go on.
    connection->execute("SET SESSION sql_mode='ORACLE,STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'");
    connection->execute("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
  }
  return connection;
}

bool answers(db::Connection& connection) noexcept {
  try {
    auto cursor = connection.query("SELECT 1");
    return cursor->next();
  } catch (...) {
    return false;
  }
}

}  // namespace casesync::appserver
