// The remote methods of the application server, called through an open link.
// Each throws LinkError when the transport fails and RemoteError when the
// server refuses or its database rejects the command (see LinkErrors.h).
// User-interface thread only, like the link.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "appserver/DataPacket.h"
#include "appserver/SocketApp.h"

namespace casesync::appserver {

// The server's current time as text "YYYY-MM-DD HH:NN:SS.zzz"; may be empty.
std::string GetServerDateTime(SocketApp& link);

// Runs a SELECT on the server: every result row in one packet, and the row
// count the server found, which the caller compares with the packet.
struct ChildData {
  DataPacket packet;
  std::int64_t count = 0;
};
ChildData GetChildData(SocketApp& link, std::string_view command);

// Executes one statement (or block) on the server database.
void pExeSql(SocketApp& link, std::string_view command);

}  // namespace casesync::appserver
