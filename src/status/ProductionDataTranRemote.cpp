#include "status/ProductionDataTranRemote.h"

#include <stdexcept>
#include <string>

#include "appserver/SrvConType.h"
#include "config/ConfigFile.h"
#include "text/AsciiCase.h"

namespace casesync {

namespace {

// A dataset for a build without the application-server link: every opening
// fails the way a lost link does, so the window reports it and lists nothing.
class UnavailableDataset final : public DepartmentDataset {
 public:
  void open(const std::string&) override {
    throw std::runtime_error("socket error: 此版本未提供应用服务器连接");
  }
  const std::vector<DepartmentRecord>& records() const override { return none_; }
  void postDays(std::size_t, int) override {}
  void applyUpdates() override {}

 private:
  std::vector<DepartmentRecord> none_;
};

class ProductionDataTranRemote final : public DataTranRemote {
 public:
  explicit ProductionDataTranRemote(TFormDataTran& window) : w_(window) {}

  std::string GetSrvConType() override { return casesync::GetSrvConType(configFile()); }

  bool OpenNetworkLink() override { return lineNeedsNothing(); }
  bool CloseNetworkLink() override { return true; }
  bool OpenNetworkLinkApp() override { return lineNeedsNothing(); }
  bool CloseNetworkLinkApp() override { return true; }

  bool ConnectAppSrv() override {
    w_.view().showMessage("此版本未提供应用服务器连接。", "错误", MessageIcon::Error);
    return false;
  }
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
  UnavailableDataset cdsData_;
};

}  // namespace

std::unique_ptr<DataTranRemote> makeProductionDataTranRemote(TFormDataTran& window) {
  return std::make_unique<ProductionDataTranRemote>(window);
}

}  // namespace casesync
