// The transfer status window's DataTranRemote in the shipped program: the
// connection mode from the configuration file, the application server's
// link and dataset, and the network link of the configured line.
//
// The remote borrows the window that owns it. User-interface thread only.
#pragma once

#include <memory>

#include "status/DataTranRemote.h"
#include "status/DataTransfer.h"

namespace casesync::db {
class StatementTrace;
}

namespace casesync::net {
struct LinkServices;
}

namespace casesync::status {

// The line is brought up with the configured remote-access simulator and
// dial-up windows nobody sees (their texts go to the window's message boxes).
std::unique_ptr<DataTranRemote> makeProductionDataTranRemote(TFormDataTran& window);
// The same with the application server's calls reported to `trace` (borrowed).
std::unique_ptr<DataTranRemote> makeTracedProductionDataTranRemote(TFormDataTran& window, db::StatementTrace& trace);
// The same with the front end's remote-access service and screen for the
// dial-up windows (borrowed; must outlive the remote).
std::unique_ptr<DataTranRemote> makeProductionDataTranRemoteWithLink(TFormDataTran& window,
                                                                     net::LinkServices& linkServices);

}  // namespace casesync::status
