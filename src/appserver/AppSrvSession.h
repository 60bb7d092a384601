// AppSrvSession: the application-server objects of one case transfer window
// — its connection module TDmApp and its socket link SocketApp — and the
// run's application-server steps on them.
//
// Created with the window's steps and destroyed with them; borrows the run
// context (TDmApp's message boxes are the step view's; the steps use what
// their own headers say). User-interface thread only.
#pragma once

#include "appserver/DmApp.h"
#include "appserver/SocketApp.h"
#include "run/RunContext.h"

namespace casesync::appserver {

class AppSrvSession {
 public:
  explicit AppSrvSession(run::RunContext& ctx);

  bool ConnectAppSrv() { return dmApp_.ConnectAppSrv(socketApp_); }
  void AppSrvDownLoad();
  void AppSrvUpLoad();
  void CloseSocketApp() noexcept { socketApp_.close(); }

  TDmApp& dmApp() { return dmApp_; }
  appserver::SocketApp& socketApp() { return socketApp_; }

 private:
  run::RunContext& ctx_;
  TDmApp dmApp_;
  appserver::SocketApp socketApp_;
};

}  // namespace casesync::appserver
