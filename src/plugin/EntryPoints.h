// The work behind the two exported entry points, in C++: each call makes
// sure a QApplication exists, adopts the host's window and connection,
// creates its window, shows it modally, destroys it and returns 1. Errors
// of creating or showing the window are thrown; Exports.cpp turns them into
// a result at the C boundary.
//
// Nothing outlives a call: window, logic, connection wrapper and (when the
// host had none) the QApplication are made and destroyed by it. The host's
// user-interface thread only; not re-entrant.
#pragma once

#include <cstdint>

#include "casesync/casesync.h"

namespace casesync::plugin {

std::int32_t showUpDnChild(const CsHostConnection* connection, std::uintptr_t hostWindow);
std::int32_t showDataTran(const CsHostConnection* connection, std::uintptr_t hostWindow);

}  // namespace casesync::plugin
