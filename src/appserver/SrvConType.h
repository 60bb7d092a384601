// GetSrvConType: how a window reaches the upper level — "1" through the
// application server, anything else straight to the server database.
//
// Read afresh from the configuration file at every call. The application-
// server module's own GetSrvConType forwards here, so both windows and the
// module decide alike. Any thread (it only reads the file).
#pragma once

#include <string>

#include "config/ConfigFile.h"

namespace casesync::appserver {

// "1" when [Area] Code begins with "4419" (such areas always use the
// application server, whatever SrvConType says); otherwise [AppServer]
// SrvConType, default "0".
std::string GetSrvConType(const config::ConfigFile& configFile);

}  // namespace casesync::appserver
