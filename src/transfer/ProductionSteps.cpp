#include "transfer/ProductionSteps.h"

#include <string>

#include "appserver/AppSrvSession.h"
#include "config/ConfigFile.h"
#include "download/DirectDownload.h"
#include "text/AsciiCase.h"
#include "upload/DirectUpload.h"
#include "upload/ForwardLevels.h"

namespace casesync {

namespace {

// What the link-up and the release read: the line kind, and whether the line
// is one this program would dial or hang up.
struct LinkSettings {
  std::string kind;       // upper-cased [DownUptype] FileType
  bool dial = true;       // [DialUp] Dial is "1"
  bool keepLine = true;   // [Internet] NetLink is "1"
};

LinkSettings readLinkSettings(const std::filesystem::path& hostDir) {
  namespace s = config::setting;
  const config::ConfigReading settings = config::ConfigFile::inHostDir(hostDir).open();
  LinkSettings link;
  link.kind = text::toUpperAscii(settings.ReadConfigString(s::FileType));
  link.dial = settings.ReadConfigString(s::Dial) == "1";
  link.keepLine = settings.ReadConfigString(s::NetLink) == "1";
  return link;
}

class ProductionSteps final : public RunSteps {
 public:
  explicit ProductionSteps(TFormUpDownChild& window) : w_(window) {}

  // --- network link ---------------------------------------------------------
  bool OpenNetworkLink() override {
    // A permanent line, or a dial-up line the user keeps up by hand, needs
    // nothing brought up.
    const LinkSettings link = readLinkSettings(w_.hostDir());
    if (link.kind == config::setting::LineKindTelephone) {
      if (!link.dial) return true;
      unavailable("拨号线路的连接");
      return false;
    }
    if (link.kind == config::setting::LineKindInternet) {
      unavailable("互联网线路的连接");
      return false;
    }
    return true;
  }
  bool CloseNetworkLink() override { return releaseLink(); }

  // --- direct mode ------------------------------------------------------------
  void BitBtnDownLoadClick() override { DirectDownload(w_).BitBtnDownLoadClick(); }
  void BitBtnUpLoadClick() override { DirectUpload(w_).BitBtnUpLoadClick(); }
  void ForwardToServerLevels() override { LevelForwarding(w_).ForwardToServerLevels(); }

  // --- application-server mode ------------------------------------------------
  bool ConnectAppSrv() override { return appSrv_.ConnectAppSrv(); }
  void AppSrvDownLoad() override { appSrv_.AppSrvDownLoad(); }
  void AppSrvUpLoad() override { appSrv_.AppSrvUpLoad(); }
  void CloseSocketApp() override { appSrv_.CloseSocketApp(); }
  bool CloseNetworkLinkApp() override { return releaseLink(); }

 private:
  void unavailable(const std::string& step) {
    w_.logStamped("  此版本未提供" + step + ",本次传输没有完成!");
    w_.noteStepUnavailable();
  }

  // A line left up on purpose is not touched. Any other release hangs up the
  // computer's remote-access connections; without the dial-up layer there
  // are none this program could have made, except on the two line kinds that
  // need that layer, which say so.
  bool releaseLink() {
    const LinkSettings link = readLinkSettings(w_.hostDir());
    if (link.kind == config::setting::LineKindTelephone && link.dial)
      unavailable("拨号线路的断开");
    else if (link.kind == config::setting::LineKindInternet && !link.keepLine)
      unavailable("互联网线路的断开");
    return true;
  }

  TFormUpDownChild& w_;
  AppSrvSession appSrv_{w_};  // SocketApp and TDmApp, created and destroyed with the window's steps
};

}  // namespace

std::unique_ptr<RunSteps> makeProductionSteps(TFormUpDownChild& window) {
  return std::make_unique<ProductionSteps>(window);
}

}  // namespace casesync
