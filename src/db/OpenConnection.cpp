// openConnection: picks the backend from the connection string's Provider.

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/SqliteConnection.h"
#include "db/odbc/OdbcConnection.h"

namespace casesync::db {

namespace {

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

[[noreturn]] void refuse(const std::string& sqlState, const std::string& message) {
  throw Error(message, {ErrorRecord{sqlState, message, 0}});
}

}  // namespace

std::unique_ptr<Connection> openConnection(std::string_view connectionString, std::chrono::seconds timeout) {
  return openConnection(connectionString, timeout, Access::ReadWrite);
}

std::unique_ptr<Connection> openConnection(std::string_view connectionString, std::chrono::seconds timeout,
                                           Access access) {
  const ConnectionString parsed = ConnectionString::parse(connectionString);
  const std::string provider = parsed.providerName();
  if (provider == "SQLITE") return openSqlite(parsed.get("Data Source"), timeout, access);
  // The SQL Server OLE DB providers of every generation, and ODBC data sources.
  if (startsWith(provider, "SQLOLEDB") || startsWith(provider, "MSOLEDBSQL") || startsWith(provider, "SQLNCLI") ||
      provider == "MSDASQL")
    return openOdbcConnection(connectionString, timeout);
  // The string may carry a password: the message names the provider only.
  if (provider.empty()) refuse("08001", "the connection string names no Provider");
  refuse("08001", "unknown database provider '" + parsed.get("Provider") + "'");
}

}  // namespace casesync::db
