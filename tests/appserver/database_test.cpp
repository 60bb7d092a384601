// The server in front of its database: a database that goes away under a run
// and comes back, the operators' /health and /metrics, and many units at once
// on one server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <string>

#include "AppServerService.h"
#include "AppWindowFixture.h"
#include "ServerDatabase.h"
#include "fixtures/ChildColumns.h"
#include "fixtures/Schema.h"
#include "status/DepartmentListCommand.h"
#include "support/ForwardingConnection.h"
#include "support/SqliteFile.h"
#include "text/SystemClock.h"
#include "support/CountyLoad.h"
#include "support/MariaDb.h"

namespace casesync::testing {
namespace {

// A plain GET to the current process's port with a 30-second read timeout. The result is empty
// when no answer arrives, so callers test it before reading the status.
httplib::Result get(const ServerFixture& server, const std::string& path) {
  httplib::Client client("127.0.0.1", server.process->port());
  client.set_read_timeout(std::chrono::seconds(30));
  return client.Get(path);
}

// A database where a quoted "Child" is another table than Child, as in
// Oracle: the statements the server builds must name things as given.
class OracleLikeConnection : public testsupport::ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;
  using ForwardingConnection::execute;
  std::string dbmsName() const override { return "Oracle"; }
  // Any statement containing a double quote fails the test. Every other statement is recorded in
  // order so the test can compare the exact SQL that was sent.
  std::int64_t execute(std::string_view sql, const std::vector<db::Value>& params) override {
    if (sql.find('"') != std::string_view::npos) throw std::runtime_error("quoted name in " + std::string(sql));
    statements.emplace_back(sql);
    return ForwardingConnection::execute(sql, params);
  }
  std::vector<std::string> statements;
};

// The service runs in-process on the wrapper connection. An insert applied under "SELECT * FROM
// Child" and an edit under the department list command must give exactly two statements. Both must
// use unquoted names and placeholders, and the update's WHERE clause must hold the row's original
// values.
TEST(ServerDatabase, RowsAreAppliedUnderTheNamesTheCommandGave) {
  testsupport::TempDir dir{"names"};
  OracleLikeConnection db(testsupport::openSqliteFile(dir.file("server.db")));
  fixtures::createServerSchema(db);
  db.execute("INSERT INTO Department(基本编码, 现在编码, 间隔天数) VALUES('32010201', '32010201', 1)");
  text::SystemClock clock;
  appserver::AppServerService service(db, "prjKvSys.KvSys", clock);
  using nlohmann::json;
  // A default-constructed Caller is used here as the county-wide caller.
  const appserver::Caller county;
  auto applied = service.handle("/provider/OraAddProvider/apply", json::parse(R"({
      "command": "SELECT * FROM Child", "maxErrors": -1,
      "fields": ["儿童内码", "数据状态"], "inserted": [["1", "F"]]})"), county);
  // maxErrors -1 and 0 are both passed through; each apply must report no row errors.
  EXPECT_EQ(applied.answer["errorCount"], 0);
  json edit = json::parse(R"({"maxErrors": 0, "fields": ["现在编码", "间隔天数"],
      "modified": [{"original": ["32010201", 1], "current": ["32010201", 7]}]})");
  edit["command"] = status::departmentListCommand("32010201", 0, std::nullopt);
  auto edited = service.handle("/provider/OraPrdTranMain/apply", edit, county);
  EXPECT_EQ(edited.answer["errorCount"], 0);
  EXPECT_EQ(db.statements, (std::vector<std::string>{
                               "INSERT INTO Child(儿童内码,数据状态) VALUES (?,?)",
                               "UPDATE Department SET 间隔天数=? WHERE 现在编码=? AND 间隔天数=?",
                           }));
}

TEST(ServerDatabase, ADatabaseStoppedMidUploadLosesNothingAndIsServedAgainWithoutARestart) {
  // The test needs a MariaDB server it can stop and start, so it starts one of its own in a
  // temporary folder. It skips when the run has no MariaDB at all.
  if (!testsupport::sharedMariaDb()) GTEST_SKIP() << "stops and starts a MariaDB server of its own";
  testsupport::TempDir mariaDir{"mariadb-outage"};
  testsupport::MariaDbServer mariadb(mariaDir.path() / "db");
  AppWindowFixture f(AppWindowFixture::kUnit, {}, mariadb.dir());
  // The pid is kept to show afterwards that the same server process served the second run.
  const pid_t serverPid = f.server.process->pid();
  for (int i = 0; i < 150; ++i) f.addLocal(f.makeCase("T"));
  int healthWhileDown = 0;
  // The database goes away after the first batch was written, before it was verified.
  f.view.onLog = [&](const std::string& line) {
    // The hook acts only on the log line that starts verification. It closes the test's
    // connection, stops the database and asks /health while it is down; if no answer arrives, the
    // figure stays 0.
    if (line != "正在校验上传儿童个案数据是否正确.") return;
    f.server.server.reset();
    mariadb.stop();
    if (auto res = get(f.server, "/health")) healthWhileDown = res->status;
  };
  {
    auto window = f.runOnce();
    // The run ends unfinished, and all 150 cases are still marked T locally, so none was taken as
    // sent.
    EXPECT_FALSE(window->runCompleted());
  }
  EXPECT_EQ(healthWhileDown, 503);
  ASSERT_FALSE(f.view.boxes().empty());
  EXPECT_EQ(f.view.boxes().back().text, "网络连接中断,网络连通后上传下载数据");
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='T'"), 150);
  // The server's log holds a 503 answer for a call made during the outage.
  EXPECT_NE(f.server.logText().find(" 503 "), std::string::npos);

  mariadb.start();
  // Only the test's own connection is reopened. The server serves again on its own, as the
  // unchanged pid below shows.
  f.server.server = f.server.scratch->open();
  f.view.onLog = nullptr;
  auto res = get(f.server, "/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  auto window = f.runOnce();
  EXPECT_TRUE(window->runCompleted());
  EXPECT_FALSE(window->stepFailed()) << f.view.logText();
  EXPECT_EQ(f.server.process->pid(), serverPid);
  // After the second run every case is marked sent locally, and the server holds each one exactly
  // once as F.
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='F' AND 上传标志='1'"), 150);
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 150);
}

TEST(ServerDatabase, HealthAndMetricsShowFiguresButNoCaseDataNorToken) {
  // The server requires this token and the configuration file passes it, so the run goes through.
  AppWindowFixture f(AppWindowFixture::kUnit, ServerFixture::Options{"unit-secret-7", ""});
  f.writeIni(f.appServerIni("Token=unit-secret-7\r\n"));
  auto c = f.makeCase("T");
  f.addLocal(c);
  { auto window = f.runOnce(); }
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child"), 1) << f.view.logText();

  auto health = get(f.server, "/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  auto metrics = get(f.server, "/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  const std::string& text = metrics->body;
  // The labels carry the request path and status. The +Inf bucket of the apply call and the rows
  // counter each count the single call and case.
  EXPECT_NE(text.find("casesync_appserver_calls_total{path=\"/method/pExeSql\",status=\"200\"}"), std::string::npos)
      << text;
  EXPECT_NE(text.find("casesync_appserver_call_duration_seconds_bucket{path=\"/provider/OraAddProvider/apply\",le=\"+Inf\"} 1"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("casesync_appserver_rows_total{path=\"/provider/OraAddProvider/apply\"} 1"), std::string::npos)
      << text;
  EXPECT_NE(text.find("casesync_appserver_db_sessions_in_use 0"), std::string::npos) << text;
  // Neither a column name, the token, the unit code nor the case id may appear anywhere in the
  // metrics text.
  for (const char* secret : {"儿童内码", "unit-secret-7", AppWindowFixture::kUnit})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  EXPECT_EQ(text.find(c.text("儿童内码")), std::string::npos);
  // A path of the caller's own making is counted, but not under its name.
  get(f.server, "/method/%3Cscript%3E");
  // A path made up by the caller must not show up as a label.
  EXPECT_EQ(get(f.server, "/metrics")->body.find("script"), std::string::npos);
  // Only these two are served without a token: any other GET is refused
  // before it reaches the service, and a POST still needs the token.
  auto other = get(f.server, "/method/GetServerDateTime");
  ASSERT_TRUE(other);
  // Any other GET gets 405, and a POST without the token gets 401.
  EXPECT_EQ(other->status, 405);
  httplib::Client client("127.0.0.1", f.server.process->port());
  auto anonymous = client.Post("/method/GetServerDateTime", "{}", "application/json");
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 401);
}

TEST(ServerDatabase, TheServerChildHasTheLocalColumnsInTheirOrder) {
  // On MariaDB the schema comes from scripts/county-schema.mariadb.sql, which
  // must keep up with the units' Child.
  ServerFixture f;
  std::vector<std::string> names;
  // Column names are compared in order, not just as a set.
  for (const auto& column : f.server->tableColumns("Child")) names.push_back(column.name);
  EXPECT_EQ(names, fixtures::childColumns());
}

#ifdef CASESYNC_CLI
// Built only when the command-line tool's path is defined. Twelve units each upload and download
// 15 cases over three database sessions, fewer sessions than units, and every unit must finish
// with no case lost.
TEST(ServerDatabase, ManyUnitsAtOnceAllCompleteAndNothingIsLost) {
  testsupport::TempDir dir{"county-load"};
  testsupport::CountyLoadOptions o;
  o.units = 12;
  o.casesUp = 15;
  o.casesDown = 15;
  o.dbSessions = 3;
  o.dir = dir.path();
  o.cli = CASESYNC_CLI;
  // Runs on the shared MariaDB when the run has one.
  if (auto maria = testsupport::sharedMariaDb()) o.mariaDbServer = maria->string();
  const auto r = testsupport::runCountyLoad(o);
  EXPECT_EQ(r.completed, o.units) << r.firstFailure;
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.casesLost, 0);
  EXPECT_GT(r.calls, 0);
}
#endif

}  // namespace
}  // namespace casesync::testing
