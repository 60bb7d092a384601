// RunSteps: the steps a synchronisation run calls, each owned by its own
// module (network link, download, upload, forwarding, application-server
// path). The run only orders them and applies the skip rules; tests replace
// them with doubles. All calls happen on the user-interface thread.
#pragma once

namespace casesync::transfer {

class RunSteps {
 public:
  virtual ~RunSteps() = default;

  // Direct mode.
  virtual bool OpenNetworkLink() = 0;
  virtual bool CloseNetworkLink() = 0;
  virtual void DirectDownload() = 0;        // direct download and merge
  virtual void DirectUpload() = 0;          // direct upload with its bookkeeping
  virtual void ForwardToServerLevels() = 0; // multi-level forwarding

  // Application-server mode.
  virtual bool ConnectAppSrv() = 0;         // opens SocketApp; shows its own message on failure
  virtual void AppSrvDownLoad() = 0;
  virtual void AppSrvUpLoad() = 0;
  virtual void CloseSocketApp() = 0;
  virtual bool CloseNetworkLinkApp() = 0;
};

}  // namespace casesync::transfer
