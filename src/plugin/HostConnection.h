// The host's local connection as a db::Connection: the handle named by
// CsHostConnection wrapped without ownership, so closing or destroying the
// wrapper detaches it and leaves the host's connection open and usable.
// User-interface thread only (the host's connection is not locked).
#pragma once

#include <memory>

#include "casesync/casesync.h"
#include "db/Connection.h"

namespace casesync::plugin {

// Throws std::invalid_argument for a missing struct or an unknown kind, and
// db::Error (class 08) for a null handle.
std::unique_ptr<db::Connection> adoptHostConnection(const CsHostConnection* connection);

}  // namespace casesync::plugin
