/*
 * Resolves a kind through the host and labels the connection's trace with it. Any exception leaves
 * the connection closed and emptied.
 */
#include "host/ServerKind.h"

namespace casesync::host {

bool resolveServerKind(HostServices& host, db::ConfiguredConnection& connection, std::string_view kind) noexcept {
  try {
    host.GetSvrParam(connection, kind);
    connection.setTraceLabel(kind);
    return true;
  } catch (...) {
  }
  connection.close();
  connection.setConnectionString({});
  return false;
}

}  // namespace casesync::host
