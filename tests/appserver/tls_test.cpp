// The link over TLS: the server's certificate and host name are verified
// against the configured authority, any failure is a "socket error", and a
// whole run of a unit with its own token goes through a TLS server as it
// does over plain HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include "AppWindowFixture.h"
#include "Credentials.h"
#include "ServerDatabaseImage.h"
#include "TestCertificates.h"
#include "appserver/LinkErrors.h"
#include "appserver/RemoteMethods.h"

namespace casesync::testing {
namespace {

std::vector<std::string> tlsArgs(const TestCertificates& certs, const std::string& name) {
  // Points the server at the certificate and key stored under `name`.
  return {"--tls-cert", certs.cert(name), "--tls-key", certs.key(name)};
}

TEST(Tls, TheServerIsVerifiedAndAnyFailureIsASocketError) {
  TestCertificates certs;
  certs.server("local", "IP:127.0.0.1,DNS:localhost");
  certs.server("elsewhere", "DNS:elsewhere.example");
  TestCertificates stranger("another CA");

  ServerFixture f({}, tlsArgs(certs, "local"));
  appserver::SocketApp link;
  f.point(link);
  link.setTls(true, certs.ca());
  link.open();
  // A non-empty server time shows a full round trip over the verified link.
  EXPECT_FALSE(appserver::GetServerDateTime(link).empty());

  ServerFixture misnamed({}, tlsArgs(certs, "elsewhere"));
  struct Case {
    const char* what;
    ServerFixture* server;
    bool tls;
    std::string ca;
  };
  // Each case must throw LinkError with "socket error" in its text and leave the link unconnected.
  const Case cases[] = {
      {"plain HTTP to a TLS server", &f, false, ""},
      {"a certificate from another authority", &f, true, stranger.ca()},
      {"the system's trust store, which knows no test authority", &f, true, ""},
      {"a certificate for another host", &misnamed, true, certs.ca()},
  };
  for (const auto& c : cases) {
    appserver::SocketApp other;
    c.server->point(other);
    other.setTls(c.tls, c.ca);
    try {
      other.open();
      ADD_FAILURE() << c.what << ": the link opened";
    } catch (const appserver::LinkError& e) {
      EXPECT_NE(std::string(e.what()).find("socket error"), std::string::npos) << c.what;
    }
    EXPECT_FALSE(other.connected()) << c.what;
  }

  // A plain-HTTP client gets no answer from the TLS server, and writes nothing.
  const std::string before = databaseImage(f);
  httplib::Client plain("127.0.0.1", f.process->port());
  auto res = plain.Post("/method/pExeSql", R"x({"command": "DELETE CHILD WHERE 儿童内码 IN('1')"})x", "application/json");
  EXPECT_FALSE(res && res->status == 200);
  EXPECT_EQ(databaseImage(f), before);
}

TEST(Tls, AUnitRunsWithItsOwnTokenOverTls) {
  TestCertificates certs;
  certs.server("local", "IP:127.0.0.1,DNS:localhost");
  AppWindowFixture f;
  const std::string token = appserver::newToken();
  {
    // The units file gives our unit its own token and a second unit a different one.
    std::ofstream(f.server.dir.file("units.txt"))
        << appserver::unitsFileLine(AppWindowFixture::kUnit, token) << "\n"
        << appserver::unitsFileLine("32020301", appserver::newToken()) << "\n";
  }
  std::vector<std::string> args = tlsArgs(certs, "local");
  args.insert(args.end(), {"--units", f.server.dir.file("units.txt").string()});
  // The server is restarted with the TLS arguments plus the units file.
  f.server.restart(0, args);
  // The authority's file beside the host program, named relative to it.
  std::filesystem::copy_file(certs.ca(), f.dir.file("county-ca.pem"));
  f.writeIni(f.appServerIni("Token=" + token + "\r\nUseTLS=1\r\nCAFile=county-ca.pem\r\n"));
  for (int i = 0; i < 120; ++i) f.addLocal(f.makeCase("T"));
  auto fromServer = f.makeCase("F", "1");
  fromServer["上传时间"] = "2024-05-30 08:00:00.000";
  f.addServer(fromServer);

  auto window = f.runOnce();
  EXPECT_TRUE(window->runCompleted());
  EXPECT_FALSE(window->stepFailed()) << f.view.logText();
  EXPECT_TRUE(f.view.logContains("  下载结束,成功下载数据1"));
  EXPECT_TRUE(f.view.logContains("  儿童个案数据上传结束！"));
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 121);
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 121);
  // '20' is the size of the last batch of 120 cases, after 100.
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Department WHERE 基本编码='32010201' AND 传输情况='20'"), 1);
  const std::string log = f.server.logText();
  EXPECT_NE(log.find("AUDIT unit=32010201 write=case-insert rows=100"), std::string::npos) << log;
  // The unit's token must never appear in the server log.
  EXPECT_EQ(log.find(token), std::string::npos);
}

}  // namespace
}  // namespace casesync::testing
