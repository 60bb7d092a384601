// NetworkLink: brings the line to the upper level up before a run (or the
// status window) talks to the server, and releases it afterwards. The line
// kind ([DownUptype] FileType) decides: TELPHONE is dialled through the
// dial-up window, INTERNET is checked (client program, server address,
// connection test), any other kind needs nothing brought up. The release
// hangs the computer's remote-access connections up unless the line is one
// to be left alone.
//
// The direct variants use TNovllForm and prove a line with the server
// database test; the application-server variants use TNovllFormApp and the
// application server's test. Settings are read afresh on every call; the
// link keeps no state between link-up and release.
//
// Borrows the dialogs (for its own message boxes) and the services; all must
// outlive it. None of the operations throws. User-interface thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "config/ConfigFile.h"
#include "host/Dialogs.h"
#include "net/NovllForm.h"
#include "net/NovllFormUnattended.h"
#include "platform/RemoteAccess.h"

namespace casesync::net {

inline constexpr const char* kVpnClientMissing = "没有找到VPN客户端程序！";
inline constexpr const char* kApnClientMissing = "没有找到APN客户端程序！";
inline constexpr const char* kInvalidAddress = "无效的IP地址！请先进行连接属性设置！";
inline constexpr const char* kDatabaseConnectionFailed = "数据库连接失败！";

// The client program an internet line requires before it counts as up
// ([Internet] ClientPrgAuto "1"): the VPN client below the folder the
// registry names, or the program ClientPrgName names. None when no client
// program is required.
struct ClientProgram {
  bool vpn = false;
  std::string path;  // as configured, backslashes and all
  bool exists = false;
};
std::optional<ClientProgram> requiredClientProgram(const config::ConfigFile& configFile,
                                                   const config::ConfigReading& settings);

// What the link needs of the platform: the remote-access service, a screen
// for the dial-up windows, and the waits and draws of those windows.
struct LinkServices {
  platform::RemoteAccessService& remoteAccess;
  DialUpScreen& screen;
  BusyWait busyWait = sleepingBusyWait();
  RandomDraw random = clockSeededRandom();
};

// The services this system runs with: the configured remote-access
// simulator, and the front end's screen for dial-up windows — or, for a
// front end without one (the console, a run nobody watches), unattended
// dial-up windows whose message boxes go to `dialogs` and whose texts go to
// `report`.
class DefaultLinkServices {
 public:
  DefaultLinkServices(const config::ConfigFile& configFile, std::unique_ptr<DialUpScreen> screen);
  DefaultLinkServices(const config::ConfigFile& configFile, host::Dialogs& dialogs,
                      UnattendedNovllFormView::Report report = {});
  ~DefaultLinkServices();
  DefaultLinkServices(const DefaultLinkServices&) = delete;
  DefaultLinkServices& operator=(const DefaultLinkServices&) = delete;

  LinkServices& services() { return services_; }

 private:
  std::unique_ptr<platform::RemoteAccessService> remoteAccess_;
  std::unique_ptr<DialUpScreen> screen_;
  LinkServices services_;
};

class NetworkLink {
 public:
  NetworkLink(config::ConfigFile configFile, host::Dialogs& dialogs, LinkServices& services);

  // True when the link is usable. `testServerDatabase` proves an internet
  // line, and a dialled line from inside the dial-up window.
  bool OpenNetworkLink(const ConnectionTest& testServerDatabase);
  // The same for application-server mode, proven by `testAppSrv`; a dialled
  // line counts as usable as soon as it is connected.
  bool OpenNetworkLinkApp(const ConnectionTest& testAppSrv);
  // Always true.
  bool CloseNetworkLink();
  bool CloseNetworkLinkApp();

 private:
  enum class Twin { Direct, App };

  bool open(Twin twin, const ConnectionTest& test);
  bool release(Twin twin);
  bool tryOpen(Twin twin, const ConnectionTest& test);
  bool internetLinkUp(const ConnectionTest& test);
  void tryRelease(Twin twin);
  std::unique_ptr<TNovllForm> createWindow(Twin twin, NovllFormView& view, const ConnectionTest& test);

  config::ConfigFile configFile_;
  host::Dialogs& dialogs_;
  LinkServices& services_;
};

}  // namespace casesync::net
