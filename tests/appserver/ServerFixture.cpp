/*
 * Sets up the server side of a test: the constructor picks the database, which is a scratch
 * MariaDB database when one is given or shared, or else a SQLite file in the fixture folder whose
 * schema is created through the test's own connection. It then calls restart() to launch the
 * server process on that database. restart() can be called again to replace the process with the
 * same options. point() aims a link at the port of whichever process is current, so it has to come
 * after restart(). logText() and count() read back the server's log file and its database.
 */
#include "ServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "appserver/Wire.h"
#include "fixtures/Schema.h"
#include "support/SqliteFile.h"

namespace casesync::testing {

// The address is zero-initialised, so the port is 0 and the kernel picks a free loopback port;
// getsockname then reads which one. Without a listen() call, connections to it are refused for as
// long as the descriptor is held.
ClosedPort::ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The descriptor is checked first, so bind is never attempted on a failed socket.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot hold a loopback port");
  port_ = ntohs(addr.sin_port);
}

ClosedPort::~ClosedPort() {
  if (fd_ >= 0) ::close(fd_);
}

ServerFixture::ServerFixture(Options o, std::vector<std::string> extraArgs, const std::filesystem::path& mariaDbServer)
    : options(std::move(o)), extraArgs_(std::move(extraArgs)) {
  // An explicitly given MariaDB server wins over the shared one. An empty path falls back to the
  // shared server, if the run has one.
  auto maria = mariaDbServer.empty() ? testsupport::sharedMariaDb() : mariaDbServer;
  if (maria) {
    scratch = std::make_unique<testsupport::ScratchDatabase>(*maria);
    database = scratch->connectionString();
    server = scratch->open();
  } else {
    database = dir.file("server.db").string();
    server = testsupport::openSqliteFile(database);
    fixtures::createServerSchema(*server);
  }
  restart();
}

void ServerFixture::restart(int dbSessions, const std::vector<std::string>& moreArgs) {
  // The old process object is destroyed before the new one is built on the same database and log
  // file.
  process.reset();
  std::vector<std::string> args = extraArgs_;
  // Example: restart(3) gives the constructor's extra arguments, then "--db-sessions 3", then
  // moreArgs last.
  if (dbSessions > 0) args.insert(args.end(), {"--db-sessions", std::to_string(dbSessions)});
  args.insert(args.end(), moreArgs.begin(), moreArgs.end());
  testsupport::AppServerProcess::Options o{database, options.token, options.name, dir.file("server.log"),
                                           std::move(args)};
  process = std::make_unique<testsupport::AppServerProcess>(o);
}

void ServerFixture::point(appserver::SocketApp& link) const {
  link.setAddress("127.0.0.1");
  link.setPort(process->port());
  // An empty configured name falls back to the wire protocol's default server name.
  link.setServerName(options.name.empty() ? std::string(appserver::wire::DefaultServerName) : options.name);
  link.setToken(options.token);
  link.setTimeouts(std::chrono::seconds(5), std::chrono::seconds(60));
}

std::string ServerFixture::logText() const {
  std::ifstream in(dir.file("server.log"));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::int64_t ServerFixture::count(const std::string& sql) {
  auto c = server->query(sql);
  // Only the first column of the first row is read; -1 stands for a query that returned no row at
  // all.
  return c->next() ? c->integer(std::size_t{0}) : -1;
}

}  // namespace casesync::testing
