// Resolving a server kind ("KvDown", "KvUp") into a connection's settings
// through the host's GetSvrParam, where the run is about to connect.
//
// A kind that cannot be resolved (no section for it, an unreadable
// configuration) is a server that cannot be reached: the connection is left
// closed and without a connection string, so its next use fails the way a
// failed connection fails — with the caller's own log line — and no server
// named earlier on the same connection answers in its place. Nothing is
// thrown, so the run goes on to release what it opened. Any thread that may
// use the connection.
#pragma once

#include <string_view>

#include "db/ConfiguredConnection.h"
#include "host/HostServices.h"

namespace casesync::host {

// False when the kind could not be resolved (the connection is then closed and empty).
bool resolveServerKind(HostServices& host, db::ConfiguredConnection& connection, std::string_view kind) noexcept;

}  // namespace casesync::host
