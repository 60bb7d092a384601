// CheckServerAddresses: refuses a configuration in which the upload or the
// download database is this computer's own local database, so that a run
// cannot "synchronise" the local cases with themselves.
//
// Reads the configuration afresh; looks up the computer's identity only when
// a database name matches. Shows its warning through `dialogs` at most once.
// User-interface thread (it may show a message box).
#pragma once

#include <string>
#include <string_view>

#include "config/ConfigFile.h"
#include "host/Dialogs.h"
#include "net/LocalIdentity.h"

namespace casesync::net {

inline constexpr const char* kAddressWarning = "上传下载的地址设置错误！";

// "127.0.0.1; " + NAME + "; " + ADDRESS + "; ", both upper-cased: every entry,
// the last included, ends in "; ", so a configured address is looked for as
// itself followed by "; ".
std::string localAddressList(std::string_view computerName, std::string_view ipAddress);

// True when the configuration passes; false after the warning box was shown.
bool CheckServerAddresses(const config::ConfigFile& configFile, host::Dialogs& dialogs, const LocalIdentity& identity);

}  // namespace casesync::net
