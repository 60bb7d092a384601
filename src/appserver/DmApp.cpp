/*
 * Builds the application-server link from the configuration and opens it. Each call reads the
 * settings afresh, so a changed file takes effect on the next connect. A temporary link serves the
 * connection test.
 */
#include "appserver/DmApp.h"

#include "appserver/SrvConType.h"
#include <filesystem>

#include "config/ConfigReading.h"

namespace casesync::appserver {

std::string TDmApp::GetSrvConType() const { return appserver::GetSrvConType(configFile_); }

void configureAppSrvLink(const config::ConfigFile& configFile, appserver::SocketApp& link) {
  namespace s = config::setting;
  const config::ConfigReading settings = configFile.open();
  std::string address = settings.ReadConfigString(s::ServerAddr);
  std::string name = settings.ReadConfigString(s::ServerName);
  int port = settings.readNumber(s::ServerPort);
  std::string token = settings.readDecoded(s::AppServerToken);
  const bool useTls = settings.ReadConfigString(s::AppServerUseTls) == "1";
  std::string caFile = settings.ReadConfigString(s::AppServerCaFile);
  // A relative CA file name is taken from the host folder, not the working directory.
  if (!caFile.empty() && std::filesystem::path(caFile).is_relative())
    caFile = (configFile.hostDir() / caFile).lexically_normal().string();

  // Closed first so that the new address, port, token and TLS settings apply to the next open.
  link.close();
  link.setAddress(std::move(address));
  link.setServerName(std::move(name));
  link.setPort(port);
  link.setToken(std::move(token));
  link.setTls(useTls, std::move(caFile));
}

bool TDmApp::ConnectAppSrv(appserver::SocketApp& link) {
  configureAppSrvLink(configFile_, link);
  try {
    link.open();
    return true;
  } catch (const std::exception&) {
    dialogs_.showMessage("远程服务器连接失败！", "错误", host::MessageIcon::Error);
    return false;
  }
}

bool TDmApp::TestAppSrv() {
  appserver::SocketApp link;
  bool answered = ConnectAppSrv(link);
  // Closed on both paths, so the test leaves no connection behind.
  link.close();
  return answered;
}

}  // namespace casesync::appserver
