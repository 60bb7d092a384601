// TDmApp: the application-server connection module of a window. It decides
// between direct and application-server mode and opens the socket link with
// the configured address, server name, port and token.
//
// Keeps no state between calls: every operation reads the configuration file
// afresh. Each window owns one; it borrows the window's dialogs for its
// message box. User-interface thread only.
#pragma once

#include <string>

#include "appserver/SocketApp.h"
#include "config/ConfigFile.h"
#include "host/Dialogs.h"

namespace casesync::appserver {

// Closes `link` and points it at [AppServer] ServerAddr, ServerName and
// ServerPort, with the token of [AppServer] Token (which may be stored
// scrambled), over TLS when [AppServer] UseTLS is 1. Does not open it. A
// ServerPort that is not a whole number raises ConfigError.
void configureAppSrvLink(const config::ConfigFile& configFile, appserver::SocketApp& link);

class TDmApp {
 public:
  TDmApp(config::ConfigFile configFile, host::Dialogs& dialogs) : configFile_(std::move(configFile)), dialogs_(dialogs) {}

  // "1" for application-server mode, anything else for direct mode.
  std::string GetSrvConType() const;

  // configureAppSrvLink, then opens the link. On failure shows "远程服务器连接失败！" and returns
  // false. A ServerPort that is not a whole number raises ConfigError, which
  // reaches the caller.
  bool ConnectAppSrv(appserver::SocketApp& link);

  // Opens and closes a temporary link: true when the server answered.
  bool TestAppSrv();

 private:
  config::ConfigFile configFile_;
  host::Dialogs& dialogs_;
};

}  // namespace casesync::appserver
