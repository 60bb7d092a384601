/*
 * Brings the configured line up and releases it for the two modes, and turns every failure into a
 * boolean plus a message box. The public calls pass a Twin to open and release, which catch
 * exceptions around tryOpen and tryRelease. Those reread the configuration on each call and choose
 * a path by line kind. A dialled line goes through a dial-up window that createWindow builds from
 * the shared LinkServices. An internet line is checked in internetLinkUp against
 * requiredClientProgram, the server address and the connection test.
 */
#include "net/NetworkLink.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "config/SettingValues.h"
#include "platform/Registry.h"
#include "platform/RemoteAccessSimulator.h"

namespace casesync::net {

namespace {

namespace s = config::setting;

constexpr const char* kWarning = "警告";
constexpr const char* kHint = "提示";
constexpr const char* kError = "错误";
constexpr const char* kVpnGuiClient = "\\Bin\\SR_GUI.exe";
constexpr const char* kVpnServiceClient = "\\Bin\\ConnSHApp.exe";

// Installations name client programs the Windows way; a backslash separates
// folders here as it does there.
bool clientProgramExists(std::string path) {
  // An empty path is reported missing without touching the file system.
  if (path.empty()) return false;
  // For example, "D:\Net\Bin\SR_GUI.exe" is checked as "D:/Net/Bin/SR_GUI.exe".
  std::replace(path.begin(), path.end(), '\\', '/');
  // The error_code overload makes a bad or unreadable path count as missing instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// services_ binds references to the objects that remoteAccess_ and screen_ own, so those two
// members must stay declared before it, and this object must outlive every use of services().
DefaultLinkServices::DefaultLinkServices(const config::ConfigFile& configFile, std::unique_ptr<DialUpScreen> screen)
    : remoteAccess_(platform::RemoteAccessSimulator::configured(configFile)),
      screen_(std::move(screen)),
      services_{*remoteAccess_, *screen_} {}

// Delegates with an unattended screen, for front ends that have no screen of their own.
DefaultLinkServices::DefaultLinkServices(const config::ConfigFile& configFile, host::Dialogs& dialogs,
                                         UnattendedNovllFormView::Report report)
    : DefaultLinkServices(configFile, std::make_unique<UnattendedDialUpScreen>(dialogs, std::move(report))) {}

DefaultLinkServices::~DefaultLinkServices() = default;

NetworkLink::NetworkLink(config::ConfigFile configFile, host::Dialogs& dialogs, LinkServices& services)
    : configFile_(std::move(configFile)), dialogs_(dialogs), services_(services) {}

bool NetworkLink::OpenNetworkLink(const ConnectionTest& testServerDatabase) {
  return open(Twin::Direct, testServerDatabase);
}

bool NetworkLink::OpenNetworkLinkApp(const ConnectionTest& testAppSrv) { return open(Twin::App, testAppSrv); }

bool NetworkLink::CloseNetworkLink() { return release(Twin::Direct); }

bool NetworkLink::CloseNetworkLinkApp() { return release(Twin::App); }

// The callers (the run, the status window) take a boolean, not an error: a
// configuration file that cannot be read is reported here and the link
// counts as not usable; a release that could not run still lets the caller
// finish.
bool NetworkLink::open(Twin twin, const ConnectionTest& test) {
  try {
    return tryOpen(twin, test);
  } catch (const std::exception& e) {
    dialogs_.showMessage(e.what(), kError, host::MessageIcon::Error);
    return false;
  }
}

bool NetworkLink::release(Twin twin) {
  try {
    tryRelease(twin);
  } catch (const std::exception& e) {
    dialogs_.showMessage(e.what(), kError, host::MessageIcon::Error);
  }
  // Also reached after a caught exception, so a release never reports failure.
  return true;
}

bool NetworkLink::tryOpen(Twin twin, const ConnectionTest& test) {
  const config::ConfigReading settings = configFile_.open();
  switch (config::lineKindOf(settings.ReadConfigString(s::FileType))) {
    case config::LineKind::Internet:
      return internetLinkUp(test);
    case config::LineKind::Telephone: {
      // A telephone line that is not set to dial needs nothing brought up and counts as usable.
      if (settings.ReadConfigString(s::Dial) != "1") return true;
      const std::unique_ptr<NovllFormView> view = services_.screen.createView();
      const std::unique_ptr<TNovllForm> window = createWindow(twin, *view, test);
      window->ShowModal();
      // ShowModal returns once the window has closed; only an outcome of 1, a connected and proven
      // line, counts as up.
      return window->Outcome() == 1;
    }
    case config::LineKind::Other:
      break;
  }
  // Other line kinds need nothing brought up.
  return true;
}

std::optional<ClientProgram> requiredClientProgram(const config::ConfigFile& configFile,
                                                   const config::ConfigReading& settings) {
  // Only ClientPrgAuto "1" requires a client program; any other value, empty included, requires
  // none.
  if (settings.ReadConfigString(s::ClientPrgAuto) != "1") return std::nullopt;
  ClientProgram program;
  program.vpn = config::isVpnClientKind(settings.ReadConfigString(s::ClientPrgKind));
  if (program.vpn) {
    const std::string folder = platform::Registry::configured(configFile).readString(config::VpnInstallationDir);
    const bool gui = settings.ReadConfigString(s::VPNMode) == "1";
    // VPNMode "1" picks the GUI client and any other value the service client; for example, folder
    // "D:\Net" with VPNMode "1" gives "D:\Net\Bin\SR_GUI.exe".
    program.path = folder + (gui ? kVpnGuiClient : kVpnServiceClient);
  } else {
    program.path = settings.ReadConfigString(s::ClientPrgName);
  }
  program.exists = clientProgramExists(program.path);
  return program;
}

bool NetworkLink::internetLinkUp(const ConnectionTest& test) {
  const config::ConfigReading settings = configFile_.open();
  // The checks run in a fixed order and the first failure decides the single message shown: client
  // program, then server address, then the connection test.
  if (const std::optional<ClientProgram> client = requiredClientProgram(configFile_, settings);
      client && !client->exists) {
    dialogs_.showMessage(client->vpn ? kVpnClientMissing : kApnClientMissing, kWarning, host::MessageIcon::Error);
    return false;
  }
  if (settings.readDecoded(s::KvUpDataSource).empty()) {
    dialogs_.showMessage(kInvalidAddress, kWarning, host::MessageIcon::Error);
    return false;
  }
  // An empty test fails just as a refused connection does.
  if (!test || !test(dialogs_)) {
    dialogs_.showMessage(kDatabaseConnectionFailed, kHint, host::MessageIcon::Error);
    return false;
  }
  return true;
}

void NetworkLink::tryRelease(Twin twin) {
  const config::ConfigReading settings = configFile_.open();
  const config::LineKind kind = config::lineKindOf(settings.ReadConfigString(s::FileType));
  // Two lines are left alone on release: a telephone line not set to dial, and an internet line
  // whose NetLink is "1".
  if (kind == config::LineKind::Telephone && settings.ReadConfigString(s::Dial) != "1") return;
  if (kind == config::LineKind::Internet && settings.ReadConfigString(s::NetLink) == "1") return;

  // Creating the window already hangs every active connection up; its
  // CloseButton then waits and hangs up whatever the service still reports.
  const std::unique_ptr<NovllFormView> view = services_.screen.createView();
  // The empty test does no harm here, because the release never dials and TNovllForm replaces an
  // empty test with one that fails.
  const std::unique_ptr<TNovllForm> window = createWindow(twin, *view, nullptr);
  window->CloseButtonClick();
}

std::unique_ptr<TNovllForm> NetworkLink::createWindow(Twin twin, NovllFormView& view, const ConnectionTest& test) {
  TNovllForm::Context context{services_.remoteAccess, view, configFile_, services_.busyWait, services_.random};
  // The App twin takes no test; its line counts as usable as soon as it is connected.
  if (twin == Twin::App) return std::make_unique<TNovllFormApp>(std::move(context));
  return std::make_unique<TNovllForm>(std::move(context), test);
}

}  // namespace casesync::net
