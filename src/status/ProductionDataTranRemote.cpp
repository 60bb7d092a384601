#include "status/ProductionDataTranRemote.h"

#include <string>

#include "appserver/DmApp.h"
#include "appserver/SocketApp.h"
#include "appserver/Wire.h"
#include "config/ConfigFile.h"
#include "status/RemoteDepartmentDataset.h"
#include "text/AsciiCase.h"

namespace casesync {

namespace {

class ProductionDataTranRemote final : public DataTranRemote {
 public:
  explicit ProductionDataTranRemote(TFormDataTran& window)
      : w_(window), dmApp_(configFile(), window.view()), cdsData_(AppSocket_) {
    AppSocket_.setServerName(std::string(appserver::wire::DefaultServerName));
  }

  std::string GetSrvConType() override { return dmApp_.GetSrvConType(); }

  bool OpenNetworkLink() override { return lineNeedsNothing(); }
  bool CloseNetworkLink() override { return true; }
  bool OpenNetworkLinkApp() override { return lineNeedsNothing(); }
  bool CloseNetworkLinkApp() override { return true; }

  bool ConnectAppSrv() override { return dmApp_.ConnectAppSrv(AppSocket_); }
  DepartmentDataset& cdsData() override { return cdsData_; }

 private:
  config::ConfigFile configFile() const { return config::ConfigFile::inHostDir(w_.hostDir()); }

  // A permanent line, or a dial-up line the user keeps up by hand, needs
  // nothing brought up; a line that needs dialling or a VPN client cannot be
  // brought up by this build.
  bool lineNeedsNothing() const {
    namespace s = config::setting;
    const config::ConfigReading settings = configFile().open();
    const std::string kind = text::toUpperAscii(settings.ReadConfigString(s::FileType));
    if (kind == s::LineKindTelephone) return settings.ReadConfigString(s::Dial) != "1";
    return kind != s::LineKindInternet;
  }

  TFormDataTran& w_;
  TDmApp dmApp_;
  appserver::SocketApp AppSocket_;
  RemoteDepartmentDataset cdsData_;
};

}  // namespace

std::unique_ptr<DataTranRemote> makeProductionDataTranRemote(TFormDataTran& window) {
  return std::make_unique<ProductionDataTranRemote>(window);
}

}  // namespace casesync
