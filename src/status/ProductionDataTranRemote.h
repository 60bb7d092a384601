// The transfer status window's DataTranRemote in the shipped program: the
// connection mode from the configuration file, the application server's
// link and dataset, and the network link of the configured line.
//
// The remote borrows the window that owns it. User-interface thread only.
#pragma once

#include <memory>

#include "status/DataTranRemote.h"
#include "status/DataTransfer.h"

namespace casesync {

std::unique_ptr<DataTranRemote> makeProductionDataTranRemote(TFormDataTran& window);

}  // namespace casesync
