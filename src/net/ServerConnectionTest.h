// ServerConnectionTest: the connection test. Opens the upload database that
// [KvUp] describes and tells whether that worked; the link-up runs it to
// decide whether a line counts as usable. The run itself connects through the
// host's services, not through this.
//
// Two attempts, each allowed 60 seconds to connect: the login form first,
// then — when no port is configured — the integrated-security form (the
// login of the Windows account), or the login form again when a port is set.
// Only a double failure shows a message, and no message or log carries the
// connection string: it holds the password. A SQLite server (test and demo
// set-ups) is a file that must exist: named relatively, in the host folder.
//
// Reads the configuration afresh on every call and keeps nothing: the
// connection it opens is closed before it returns. User-interface thread (it
// blocks while connecting and may show a message box).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "config/ConfigFile.h"
#include "db/Connection.h"
#include "host/Dialogs.h"

namespace casesync::net {

inline constexpr std::chrono::seconds kConnectionTestTimeout{60};
inline constexpr const char* kServerConnectionError = "与服务器数据库连接错误!!";

// How a connection is opened; db::openConnection outside tests. Throws on failure.
using ConnectionOpener =
    std::function<std::unique_ptr<db::Connection>(std::string_view connectionString, std::chrono::seconds timeout)>;

// True when a connection to the [KvUp] database could be opened; false after
// the message box. Never throws.
bool ServerConnectionTest(const config::ConfigFile& configFile, host::Dialogs& dialogs);
bool ServerConnectionTest(const config::ConfigFile& configFile, host::Dialogs& dialogs, const ConnectionOpener& open);

}  // namespace casesync::net
