/*
 * Holds one window's application-server connection module and socket link, and hands the download
 * and upload steps the run context and this link.
 */
#include "appserver/AppSrvSession.h"

#include "appserver/AppSrvDownLoad.h"
#include "appserver/AppSrvUpLoad.h"
#include "appserver/Wire.h"

namespace casesync::appserver {

AppSrvSession::AppSrvSession(run::RunContext& ctx)
    : ctx_(ctx), dmApp_(config::ConfigFile::inHostDir(ctx.hostDir()), ctx.view()) {
  socketApp_.setServerName(std::string(appserver::wire::DefaultServerName));
  socketApp_.traceTo(ctx.trace());
}

void AppSrvSession::AppSrvDownLoad() { appserver::AppSrvDownLoad(ctx_, socketApp_); }

void AppSrvSession::AppSrvUpLoad() { appserver::AppSrvUpLoad(ctx_, socketApp_); }

}  // namespace casesync::appserver
