/*
 * Implements DataTranRemote over the configuration file in the window's host folder. TDmApp gives
 * the connection mode and connects AppSocket_ to the application server, cdsData_ reads the list
 * through that socket, and a NetworkLink built on first use brings the line up and down. The three
 * factories differ only in the link services and statement trace they pass.
 */
#include "status/ProductionDataTranRemote.h"

#include <memory>
#include <optional>
#include <string>

#include "appserver/DmApp.h"
#include "appserver/SocketApp.h"
#include "appserver/Wire.h"
#include "config/ConfigFile.h"
#include "net/NetworkLink.h"
#include "net/ServerConnectionTest.h"
#include "status/RemoteDepartmentDataset.h"

namespace casesync::status {

namespace {

class ProductionDataTranRemote final : public DataTranRemote {
 public:
  ProductionDataTranRemote(TFormDataTran& window, net::LinkServices* linkServices, db::StatementTrace* trace = nullptr)
      : w_(window), linkServices_(linkServices), dmApp_(configFile(), window.view()), cdsData_(AppSocket_) {
    AppSocket_.setServerName(std::string(appserver::wire::DefaultServerName));
    AppSocket_.traceTo(trace);
  }

  std::string GetSrvConType() override { return dmApp_.GetSrvConType(); }

  bool OpenNetworkLink() override {
    // The settings are read anew for each opening, and the line test checks the server connection
    // with them.
    const config::ConfigFile settings = configFile();
    return link().OpenNetworkLink([&settings](host::Dialogs& owner) { return net::ServerConnectionTest(settings, owner); });
  }
  bool CloseNetworkLink() override { return link().CloseNetworkLink(); }
  bool OpenNetworkLinkApp() override {
    // In application-server mode the line counts as up once TestAppSrv succeeds; the dialog owner
    // is not used.
    return link().OpenNetworkLinkApp([this](host::Dialogs&) { return dmApp_.TestAppSrv(); });
  }
  bool CloseNetworkLinkApp() override { return link().CloseNetworkLinkApp(); }

  bool ConnectAppSrv() override { return dmApp_.ConnectAppSrv(AppSocket_); }
  DepartmentDataset& cdsData() override { return cdsData_; }

 private:
  config::ConfigFile configFile() const { return config::ConfigFile::inHostDir(w_.hostDir()); }

  // Made when the first query needs it; without a front end's own screen the
  // configured simulator and unattended dial-up windows serve.
  net::NetworkLink& link() {
    if (!link_) {
      if (!linkServices_) {
        // linkServices_ is pointed at the owned services, so the link and any later call use the
        // same object, which lives as long as this remote.
        ownLinkServices_ = std::make_unique<net::DefaultLinkServices>(configFile(), w_.view());
        linkServices_ = &ownLinkServices_->services();
      }
      link_.emplace(configFile(), w_.view(), *linkServices_);
    }
    return *link_;
  }

  TFormDataTran& w_;
  net::LinkServices* linkServices_;
  std::unique_ptr<net::DefaultLinkServices> ownLinkServices_;
  std::optional<net::NetworkLink> link_;
  appserver::TDmApp dmApp_;
  appserver::SocketApp AppSocket_;
  RemoteDepartmentDataset cdsData_;
};

}  // namespace

std::unique_ptr<DataTranRemote> makeProductionDataTranRemote(TFormDataTran& window) {
  return std::make_unique<ProductionDataTranRemote>(window, nullptr);
}

std::unique_ptr<DataTranRemote> makeTracedProductionDataTranRemote(TFormDataTran& window, db::StatementTrace& trace) {
  return std::make_unique<ProductionDataTranRemote>(window, nullptr, &trace);
}

std::unique_ptr<DataTranRemote> makeProductionDataTranRemoteWithLink(TFormDataTran& window,
                                                                     net::LinkServices& linkServices) {
  return std::make_unique<ProductionDataTranRemote>(window, &linkServices);
}

}  // namespace casesync::status
