/*
 * Turns the host's CsHostConnection into a db::Connection by dispatching on its kind to the SQLite
 * or ODBC adopter; a null struct throws std::invalid_argument.
 */
#include "plugin/HostConnection.h"

#include <stdexcept>
#include <string>

#include "db/SqliteConnection.h"
#include "db/odbc/OdbcConnection.h"

namespace casesync::plugin {

std::unique_ptr<db::Connection> adoptHostConnection(const CsHostConnection* connection) {
  if (!connection) throw std::invalid_argument("the host passed no connection");
  switch (connection->kind) {
    case CS_HOST_SQLITE:
      return db::adoptSqlite(static_cast<sqlite3*>(connection->handle));
    case CS_HOST_ODBC:
      return db::adoptOdbc(connection->handle);
    default:
      // The kind's number goes into the message, so the host can see what it passed.
      throw std::invalid_argument("unknown host connection kind " + std::to_string(connection->kind));
  }
}

}  // namespace casesync::plugin
