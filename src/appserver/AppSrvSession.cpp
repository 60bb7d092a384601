#include "appserver/AppSrvSession.h"

#include "appserver/AppSrvDownLoad.h"
#include "appserver/AppSrvUpLoad.h"
#include "appserver/Wire.h"

namespace casesync {

AppSrvSession::AppSrvSession(TFormUpDownChild& form)
    : form_(form), dmApp_(config::ConfigFile::inHostDir(form.hostDir()), form.view()) {
  socketApp_.setServerName(std::string(appserver::wire::DefaultServerName));
}

void AppSrvSession::AppSrvDownLoad() { casesync::AppSrvDownLoad(form_, socketApp_); }

void AppSrvSession::AppSrvUpLoad() { casesync::AppSrvUpLoad(form_, socketApp_); }

}  // namespace casesync
