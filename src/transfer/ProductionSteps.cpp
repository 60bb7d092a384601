/*
 * Binds the window's run steps to the real network link, direct transfer, level forwarding and
 * application-server session. Direct-mode steps each build a short-lived worker over the window's
 * run state and run it at once. Application-server steps all go to one session made with the steps
 * object. Link steps go to one network link, built on first use from the configuration in the host
 * directory with link services that the caller supplied or, when none were given, defaults that
 * this object creates and owns.
 */
#include "transfer/ProductionSteps.h"

#include <optional>

#include "appserver/AppSrvSession.h"
#include "config/ConfigFile.h"
#include "download/DirectDownload.h"
#include "net/NetworkLink.h"
#include "net/ServerConnectionTest.h"
#include "upload/DirectUpload.h"
#include "upload/ForwardLevels.h"

namespace casesync::transfer {

namespace {

class ProductionSteps final : public RunSteps {
 public:
  ProductionSteps(TFormUpDownChild& window, net::LinkServices* linkServices)
      : w_(window), linkServices_(linkServices) {}

  // --- network link ---------------------------------------------------------
  bool OpenNetworkLink() override {
    // A ConfigFile is made for each opening; the connection-test lambda holds a reference to it,
    // so it is good only while this call lasts.
    const config::ConfigFile configFile = config::ConfigFile::inHostDir(w_.run().hostDir());
    return link().OpenNetworkLink(
        [&configFile](host::Dialogs& owner) { return net::ServerConnectionTest(configFile, owner); });
  }
  bool CloseNetworkLink() override { return link().CloseNetworkLink(); }

  // --- direct mode ------------------------------------------------------------
  void DirectDownload() override { download::DirectDownload(w_.run()).run(); }
  void DirectUpload() override { upload::DirectUpload(w_.run()).run(); }
  void ForwardToServerLevels() override { upload::LevelForwarding(w_.run()).ForwardToServerLevels(); }

  // --- application-server mode ------------------------------------------------
  bool ConnectAppSrv() override { return appSrv_.ConnectAppSrv(); }
  void AppSrvDownLoad() override { appSrv_.AppSrvDownLoad(); }
  void AppSrvUpLoad() override { appSrv_.AppSrvUpLoad(); }
  void CloseSocketApp() override { appSrv_.CloseSocketApp(); }
  bool CloseNetworkLinkApp() override { return link().CloseNetworkLinkApp(); }

 private:
  // The link is made when a step first needs it: a front end without a
  // screen of its own gets the configured simulator and unattended dial-up
  // windows.
  net::NetworkLink& link() {
    // link_ is an optional so that building it waits until a step first asks; later calls reuse
    // the same link and do not read the configuration again.
    if (!link_) {
      const config::ConfigFile configFile = config::ConfigFile::inHostDir(w_.run().hostDir());
      // With no services from the caller, defaults are made here and linkServices_ points into
      // them; link_ is declared after ownLinkServices_, so the link is destroyed before the
      // services it uses.
      if (!linkServices_) {
        ownLinkServices_ = std::make_unique<net::DefaultLinkServices>(configFile, w_.view());
        linkServices_ = &ownLinkServices_->services();
      }
      link_.emplace(configFile, w_.view(), *linkServices_);
    }
    return *link_;
  }

  TFormUpDownChild& w_;
  net::LinkServices* linkServices_;
  std::unique_ptr<net::DefaultLinkServices> ownLinkServices_;
  std::optional<net::NetworkLink> link_;
  // Built from w_, which is declared earlier and so is already bound when this member is
  // constructed.
  appserver::AppSrvSession appSrv_{w_.run()};  // SocketApp and TDmApp, created and destroyed with the window's steps
};

}  // namespace

// Without caller services, the steps create default link services the first time a link step runs.
std::unique_ptr<RunSteps> makeProductionSteps(TFormUpDownChild& window) {
  return std::make_unique<ProductionSteps>(window, nullptr);
}

// The steps keep only a pointer to linkServices, so the caller's services must outlive the
// returned object.
std::unique_ptr<RunSteps> makeProductionStepsWithLink(TFormUpDownChild& window, net::LinkServices& linkServices) {
  return std::make_unique<ProductionSteps>(window, &linkServices);
}

}  // namespace casesync::transfer
