// The time of the last download, as the local "ChildDown" date flag keeps it:
// its date and time texts read by the host's readers. The window reads it
// when it opens, to bound the next download; the application-server upload
// reads it to decide whether its batch is newer. Borrows the connection and
// the host services for the call; user-interface thread.
#pragma once

#include <optional>

#include "db/Connection.h"
#include "host/HostServices.h"
#include "text/Calendar.h"

namespace casesync::download {

// Empty when no flag row exists, i.e. nothing was downloaded yet. Throws what
// the local query throws.
std::optional<text::LocalDateTime> readLastDownload(db::Connection& local, const host::HostServices& host);

}  // namespace casesync::download
