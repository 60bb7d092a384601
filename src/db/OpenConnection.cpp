// openConnection: picks the backend from the connection string's Provider.

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/OdbcFactory.h"
#include "db/SqliteConnection.h"

namespace casesync::db {

namespace {

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::unique_ptr<Connection> openConnection(std::string_view connectionString, std::chrono::seconds timeout) {
  const ConnectionString parsed = ConnectionString::parse(connectionString);
  const std::string provider = parsed.providerName();
  if (provider == "SQLITE") return openSqlite(parsed.get("Data Source"), timeout);
  // The SQL Server OLE DB providers of every generation, and ODBC data sources.
  if (startsWith(provider, "SQLOLEDB") || startsWith(provider, "MSOLEDBSQL") || startsWith(provider, "SQLNCLI") ||
      provider == "MSDASQL")
    return openOdbcConnection(connectionString, timeout);

  // The string may carry a password: the message names the provider only.
  std::string msg = provider.empty() ? std::string("the connection string names no Provider")
                                     : "unknown database provider '" + parsed.get("Provider") + "'";
  throw Error(msg, {ErrorRecord{"08001", msg, 0}});
}

}  // namespace casesync::db
