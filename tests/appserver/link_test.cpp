// The link and the server together: handshake, token, transport failures,
// malformed calls, remote methods and both providers, on a real
// casesync-appserver over a SQLite file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "ServerFixture.h"
#include "appserver/AppSrvStatements.h"
#include "appserver/LinkErrors.h"
#include "appserver/RemoteDataset.h"
#include "appserver/RemoteMethods.h"
#include "appserver/Wire.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/CaseWriter.h"
#include "fixtures/ChildColumns.h"

namespace casesync::testing {
namespace {

using appserver::LinkError;
using appserver::RemoteDataset;
using appserver::RemoteError;
using appserver::SocketApp;

void expectSocketError(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "no error";
  } catch (const LinkError& e) {
    EXPECT_NE(std::string(e.what()).find("socket error"), std::string::npos) << e.what();
  }
}

TEST(Link, HandshakeNamesTheRegisteredServer) {
  ServerFixture f({.token = "", .name = "kv.Test"});
  SocketApp link;
  f.point(link);
  link.open();
  EXPECT_TRUE(link.connected());
  EXPECT_FALSE(appserver::GetServerDateTime(link).empty());

  SocketApp other;
  f.point(other);
  other.setServerName("prjKvSys.KvSys");
  try {
    other.open();
    ADD_FAILURE() << "a server registered under another name answered";
  } catch (const RemoteError& e) {
    EXPECT_EQ(e.status(), 404);
    EXPECT_NE(std::string(e.what()).find("prjKvSys.KvSys"), std::string::npos);
  }
  EXPECT_FALSE(other.connected());
}

TEST(Link, TokenIsRequiredAndNeverLogged) {
  ServerFixture f({.token = "s3cret-token", .name = ""});
  for (std::string token : {"", "s3cret-tokeN", "s3cret-token-and-more"}) {
    SocketApp link;
    f.point(link);
    link.setToken(token);
    EXPECT_THROW(link.open(), RemoteError) << token;
    EXPECT_FALSE(link.connected());
  }
  // Every call is checked, not only the handshake.
  httplib::Client raw("127.0.0.1", f.process->port());
  auto res = raw.Post("/method/GetServerDateTime", "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 401);

  SocketApp link;
  f.point(link);
  link.open();
  EXPECT_FALSE(appserver::GetServerDateTime(link).empty());
  EXPECT_EQ(f.logText().find("s3cret"), std::string::npos);
}

TEST(Link, TransportFailuresAreSocketErrorsAndCloseTheLink) {
  ClosedPort closed;
  SocketApp nobody;
  nobody.setAddress("127.0.0.1");
  nobody.setPort(closed.port());
  nobody.setServerName(std::string(appserver::wire::DefaultServerName));
  expectSocketError([&] { nobody.open(); });
  EXPECT_FALSE(nobody.connected());
  expectSocketError([&] { appserver::pExeSql(nobody, "DELETE CHILD WHERE 1=0"); });

  ServerFixture f;
  SocketApp link;
  f.point(link);
  link.open();
  f.process->stop();
  expectSocketError([&] { appserver::GetChildData(link, "SELECT * FROM Child"); });
  EXPECT_FALSE(link.connected());
}

TEST(Link, APeerThatHangsUpMidRequestIsASocketError) {
  // A listener that reads the start of each request and hangs up while the
  // client is still writing it: a failed write, never a signal that would
  // end the host process.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::thread hangUp([listener] {
    for (int i = 0; i < 2; ++i) {
      int c = ::accept(listener, nullptr, nullptr);
      if (c < 0) return;
      // Read well into the body, so the client is blocked in the middle of
      // one large write when the connection goes.
      std::vector<char> start(1 << 20);
      std::size_t got = 0;
      while (got < start.size()) {
        ssize_t n = ::read(c, start.data() + got, start.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      ::close(c);
    }
  });

  SocketApp link;
  link.setAddress("127.0.0.1");
  link.setPort(ntohs(addr.sin_port));
  link.setServerName(std::string(16 << 20, 'x'));  // far more than the socket buffers hold
  expectSocketError([&] { link.open(); });
  ::shutdown(listener, SHUT_RDWR);
  ::close(listener);
  hangUp.join();
}

TEST(Link, StatementErrorsComeBackAsRemoteErrors) {
  ServerFixture f;
  SocketApp link;
  f.point(link);
  link.open();
  // A database without the department table refuses the department block.
  f.server->execute("DROP TABLE Department");
  RemoteDataset cds(link, "OraAddProvider");
  cds.setCommandText(appserver::departmentBlock("3201", 1));
  try {
    cds.execute();
    ADD_FAILURE();
  } catch (const RemoteError& e) {
    EXPECT_EQ(e.status(), 500);
    EXPECT_EQ(e.sqlState(), "S0002");
    EXPECT_EQ(std::string(e.what()).find("socket error"), std::string::npos);
  }
  EXPECT_TRUE(link.connected());
}

TEST(Link, MalformedCallsAreRefusedAndChangeNothing) {
  ServerFixture f;
  httplib::Client raw("127.0.0.1", f.process->port());
  const auto fields = fixtures::childColumns();
  fixtures::CaseGenerator gen;
  nlohmann::json good = nlohmann::json::array();
  for (const auto& v : gen.next().child) good.push_back(appserver::valueToJson(v));
  nlohmann::json shortRow = good;
  shortRow.erase(shortRow.size() - 1);

  struct Case {
    const char* path;
    std::string body;
  };
  const Case cases[] = {
      {"/method/pExeSql", "DELETE CHILD"},
      {"/method/pExeSql", "[]"},
      {"/method/pExeSql", R"({"command": 5})"},
      {"/method/GetChildData", R"({"command": "   "})"},
      {"/provider/OraAddProvider/open", R"({"command": "SELECT * FROM Child", "fetchRows": "yes"})"},
      // The first row is fine; the second is short, so neither is written.
      {"/provider/OraAddProvider/apply",
       nlohmann::json{{"command", "SELECT * FROM Child"}, {"maxErrors", -1}, {"fields", fields},
                      {"inserted", {good, shortRow}}}.dump()},
      {"/provider/OraAddProvider/apply",
       nlohmann::json{{"command", "SELECT * FROM Child"}, {"maxErrors", "all"}, {"fields", fields},
                      {"inserted", {good}}}.dump()},
      {"/provider/OraAddProvider/apply",
       nlohmann::json{{"command", "SELECT * FROM Child"}, {"maxErrors", -1}, {"fields", fields},
                      {"inserted", {nlohmann::json::array({nlohmann::json::object()})}}}.dump()},
  };
  for (const auto& c : cases) {
    auto res = raw.Post(c.path, c.body, "application/json");
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, 400) << c.path << " " << c.body.substr(0, 80);
    auto answer = nlohmann::json::parse(res->body, nullptr, false);
    ASSERT_TRUE(answer.is_object());
    EXPECT_NE(answer.value("error", "").find("malformed request"), std::string::npos) << answer.dump();
  }
  // Unknown calls and providers, and operations a provider does not offer.
  EXPECT_EQ(raw.Post("/method/DropEverything", "{}", "application/json")->status, 404);
  EXPECT_EQ(raw.Post("/provider/Nope/open", R"({"command":"SELECT * FROM Child"})", "application/json")->status, 404);
  EXPECT_EQ(raw.Post("/provider/OraPrdTranMain/execute", R"({"command":"DELETE CHILD"})", "application/json")->status,
            405);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM Child"), 0);
  // One log line per call, the refused ones included.
  const std::string log = f.logText();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), std::size(cases) + 3);
}

TEST(Link, OraAddProviderGivesTheFieldListAndTakesRowsWithErrorsTolerated) {
  ServerFixture f;
  fixtures::CaseGenerator gen;
  auto cases = gen.generate(3);
  fixtures::insertCase(*f.server, cases[1]);  // already on the server: its insert fails

  SocketApp link;
  f.point(link);
  link.open();
  RemoteDataset cds(link, "OraAddProvider");
  cds.setFetchRows(false);
  cds.setCommandText("SELECT * FROM Child");
  cds.open();
  EXPECT_EQ(cds.data().recordCount(), 0u);
  std::vector<std::string> names;
  for (const auto& field : cds.data().fields()) names.push_back(field.name);
  EXPECT_EQ(names, fixtures::childColumns());

  for (const auto& c : cases) {
    cds.data().append();
    for (std::size_t i = 0; i < c.child.size(); ++i) cds.data().setValue(i, c.child[i]);
    cds.data().post();
  }
  auto result = cds.applyUpdates(-1);
  EXPECT_EQ(result.errorCount, 1);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].row, 1);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM Child"), 3);

  // Execute: the department block inserts the unit's row, then updates it.
  for (int n : {100, 50}) {
    cds.setCommandText(appserver::departmentBlock("O'Unit01", n));
    cds.execute();
  }
  auto dept = f.server->query("SELECT 现在编码, 传输情况, 状态 FROM Department WHERE 基本编码='O''Unit01'");
  ASSERT_TRUE(dept->next());
  EXPECT_EQ(dept->text(std::size_t{0}), "O'Unit01");
  EXPECT_EQ(dept->text(std::size_t{1}), "50");
  EXPECT_EQ(dept->text(std::size_t{2}), "F");
  EXPECT_FALSE(dept->next());
}

TEST(Link, OraPrdTranMainEditsRowsAndReportsOnesChangedMeanwhile) {
  ServerFixture f;
  f.server->execute("INSERT INTO Department(基本编码,现在编码,对接时间,间隔天数,状态) VALUES('3201','3201','2024-05-01',1,'T')");
  f.server->execute("INSERT INTO Department(基本编码,现在编码,对接时间,间隔天数,状态) VALUES('320102','320102','2024-05-20',NULL,'F')");
  SocketApp link;
  f.point(link);
  link.open();
  RemoteDataset cds(link, "OraPrdTranMain");
  cds.setCommandText("Select * from Department where 现在编码 like '3201%' order by 现在编码");
  cds.open();
  ASSERT_EQ(cds.data().recordCount(), 2u);
  const auto days = cds.data().field("间隔天数");
  for (std::size_t r = 0; r < 2; ++r) {
    cds.data().edit(r);
    cds.data().setValue(days, db::Value(31 + static_cast<int>(r)));
    cds.data().post();
  }
  // Someone else changes the second unit between open and apply.
  f.server->execute("UPDATE Department SET 状态='T' WHERE 基本编码='320102'");
  auto result = cds.applyUpdates(0);
  EXPECT_EQ(result.errorCount, 1);
  EXPECT_EQ(f.count("SELECT 间隔天数 FROM Department WHERE 基本编码='3201'"), 31);
  auto other = f.server->query("SELECT 间隔天数 FROM Department WHERE 基本编码='320102'");
  ASSERT_TRUE(other->next());
  EXPECT_TRUE(other->isNull(std::size_t{0}));
}

TEST(Link, GetChildDataPagesInIdentifierOrder) {
  ServerFixture f;
  fixtures::CaseGeneratorOptions o;
  o.firstSequence = 1;
  fixtures::CaseGenerator gen(o);
  fixtures::insertGeneratedCases(*f.server, gen, 130);
  SocketApp link;
  f.point(link);
  link.open();
  std::string last;
  std::vector<std::size_t> pages;
  std::vector<std::string> seen;
  f.server->execute("UPDATE Child SET 上传时间='2024-05-30 08:00:00'");
  for (;;) {
    std::string cmd = appserver::downloadPageCommand(true, "3201020100", "", "2024-01-01 00:00:00", last);
    auto data = appserver::GetChildData(link, cmd);
    ASSERT_EQ(static_cast<std::size_t>(data.count), data.packet.rows.size());
    pages.push_back(data.packet.rows.size());
    if (data.packet.rows.empty()) break;
    for (const auto& row : data.packet.rows) seen.push_back(row[fixtures::childColumnIndex("儿童内码")].toText());
    last = seen.back();
  }
  EXPECT_EQ(pages, (std::vector<std::size_t>{100, 30, 0}));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 130u);
}

}  // namespace
}  // namespace casesync::testing
