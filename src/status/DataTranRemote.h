// DataTranRemote: what the transfer status window reaches beyond the host —
// its connection module (the connection mode, and the socket link AppSocket
// to the application server with the dataset cdsData on it) and the network
// link, which a dial-up or VPN-guarded line must bring up before any server
// is reached and release afterwards.
//
// The shipped program's implementation is made by makeProductionDataTranRemote
// (ProductionDataTranRemote.h); tests give their own. Owned by the window.
// User-interface thread only.
#pragma once

#include <string>

#include "status/DepartmentDataset.h"

namespace casesync::status {

class DataTranRemote {
 public:
  virtual ~DataTranRemote() = default;

  // "1" for application-server mode, anything else for direct mode.
  virtual std::string GetSrvConType() = 0;

  // Network link of direct mode; the link-up shows its own messages and
  // returns false when the line is unusable. The release always succeeds.
  virtual bool OpenNetworkLink() = 0;
  virtual bool CloseNetworkLink() = 0;
  // The same for application-server mode.
  virtual bool OpenNetworkLinkApp() = 0;
  virtual bool CloseNetworkLinkApp() = 0;

  // Opens AppSocket; shows its own message when the server cannot be reached.
  virtual bool ConnectAppSrv() = 0;
  // cdsData: the OraPrdTranMain dataset on AppSocket.
  virtual DepartmentDataset& cdsData() = 0;
};

}  // namespace casesync::status
