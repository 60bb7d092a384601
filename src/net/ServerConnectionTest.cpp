#include "net/ServerConnectionTest.h"

#include <exception>
#include <filesystem>
#include <optional>

#include "config/ConnectionSettings.h"
#include "db/SqliteDataSource.h"

namespace casesync::net {

namespace {

// One attempt: opened and closed again at once (the caller only wants to
// know), or failed. Whatever the failure, it is not the caller's to see.
// A SQLite server is a file found as the run finds it, relative to the host
// folder; a missing one fails the test, where opening it would create an
// empty database and call that a server.
bool attempt(const ConnectionOpener& open, const std::string& composed, const std::filesystem::path& hostDir) {
  try {
    const std::string connectionString = db::anchorSqliteDataSource(composed, hostDir);
    const std::filesystem::path file = db::sqliteDataSourceFile(connectionString);
    if (!file.empty() && !std::filesystem::is_regular_file(file)) return false;
    std::unique_ptr<db::Connection> connection = open(connectionString, kConnectionTestTimeout);
    if (!connection || !connection->isConnected()) return false;
    connection->close();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool ServerConnectionTest(const config::ConfigFile& configFile, host::Dialogs& dialogs) {
  return ServerConnectionTest(configFile, dialogs, [](std::string_view connectionString, std::chrono::seconds timeout) {
    return db::openConnection(connectionString, timeout);
  });
}

bool ServerConnectionTest(const config::ConfigFile& configFile, host::Dialogs& dialogs, const ConnectionOpener& open) {
  // A configuration file that cannot be read leaves nothing to connect to;
  // it ends like two failed attempts rather than escaping to the caller.
  std::optional<config::ServerSettings> settings;
  try {
    settings = config::readUploadServerSettings(configFile.open());
  } catch (const std::exception&) {
  }

  if (settings) {
    if (attempt(open, config::composeConnectionString(*settings), configFile.hostDir())) return true;
    // A login refused for its password may still be let in as the Windows
    // account. That form cannot name a port, so with a port given the same
    // string is simply tried once more.
    const std::string second =
        settings->port.empty() ? config::composeIntegratedSecurityString(*settings)
                               : config::composeConnectionString(*settings);
    if (attempt(open, second, configFile.hostDir())) return true;
  }

  dialogs.showMessage(kServerConnectionError, "提示", host::MessageIcon::Error);
  return false;
}

}  // namespace casesync::net
