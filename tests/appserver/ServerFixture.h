// A server database with the fixture schema and a running casesync-appserver
// in front of it, plus a second connection to the same database so a test can
// look at what the server wrote. One test at a time.
//
// The database is a SQLite file, or, when the tests run against MariaDB
// (support/MariaDb.h), a scratch database on the shared MariaDB server; the
// test's own connection is then in Oracle mode like the server's sessions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AppServerProcess.h"
#include "appserver/SocketApp.h"
#include "db/Connection.h"
#include "support/MariaDb.h"
#include "support/TempDir.h"

namespace casesync::testing {

// A loopback port bound but not listening: it refuses every connection, and
// no other test's server can take it while this object lives.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = -1;
};

class ServerFixture {
 public:
  struct Options {
    std::string token;
    std::string name;
  };
  // `extraArgs` go on the server's command line (--units, --tls-cert, …);
  // `mariaDbServer`: a MariaDB server of the test's own (support/MariaDb.h)
  // in place of the shared one.
  explicit ServerFixture(Options options = {}, std::vector<std::string> extraArgs = {},
                         const std::filesystem::path& mariaDbServer = {});

  bool onMariaDb() const { return scratch != nullptr; }
  // Starts the server again (after process->stop()) on the same database
  // with the same options; `dbSessions` 0 leaves the server's default, and
  // `moreArgs` go after the others.
  void restart(int dbSessions = 0, const std::vector<std::string>& moreArgs = {});

  // A link pointed at the server (not opened).
  void point(appserver::SocketApp& link) const;
  std::string logText() const;
  std::int64_t count(const std::string& sql);

  testsupport::TempDir dir{"appserver"};
  std::unique_ptr<testsupport::ScratchDatabase> scratch;  // on MariaDB only
  std::string database;                                   // what the server takes with --db
  std::unique_ptr<db::Connection> server;  // the server's database, as the test sees it
  std::unique_ptr<testsupport::AppServerProcess> process;
  Options options;

 private:
  std::vector<std::string> extraArgs_;
};

}  // namespace casesync::testing
