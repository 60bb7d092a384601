#include "ServerFixture.h"

#include <fstream>
#include <sstream>

#include "appserver/Wire.h"
#include "fixtures/Schema.h"
#include "support/SqliteFile.h"

namespace casesync::testing {

ServerFixture::ServerFixture(Options o) : options(std::move(o)) {
  server = testsupport::openSqliteFile(dir.file("server.db"));
  fixtures::createServerSchema(*server);
  process = std::make_unique<testsupport::AppServerProcess>(
      testsupport::AppServerProcess::Options{dir.file("server.db"), options.token, options.name, dir.file("server.log")});
}

void ServerFixture::point(appserver::SocketApp& link) const {
  link.setAddress("127.0.0.1");
  link.setPort(process->port());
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
  return c->next() ? c->integer(std::size_t{0}) : -1;
}

}  // namespace casesync::testing
