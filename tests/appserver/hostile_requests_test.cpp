// Hostile calls against a real casesync-appserver with per-unit tokens and a
// county token: arbitrary SQL at every entry point, another unit's code, a
// stacked statement, an oversized or malformed body, no token, a wrong one.
// Each is refused with its status and leaves the database file byte for byte
// as it was; a unit's own calls still see only its own business.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "Credentials.h"
#include "ServerDatabaseImage.h"
#include "ServerFixture.h"
#include "appserver/AppSrvStatements.h"
#include "appserver/DataPacket.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/CaseWriter.h"
#include "fixtures/ChildColumns.h"
#include "status/DepartmentListCommand.h"

namespace casesync::testing {
namespace {

using nlohmann::json;

constexpr const char* kUnitA = "32010201";
constexpr const char* kUnitB = "32020301";
constexpr const char* kTokenA = "token-of-unit-a";
constexpr const char* kTokenB = "token-of-unit-b";
constexpr const char* kCounty = "county-wide-token";
constexpr std::size_t kMaxBody = 256 * 1024;

fixtures::CaseGenerator generatorFor(const char* unit, std::int64_t first) {
  fixtures::CaseGeneratorOptions o;
  o.unitCode = unit;
  o.otherUnitCodes = {std::string(unit).substr(0, 6) + "99"};
  o.firstSequence = first;
  return fixtures::CaseGenerator(o);
}

// Two units' cases and department rows behind one server.
struct TwoUnits {
  TwoUnits()
      : server({.token = kCounty, .name = ""},
               {"--units", unitsFile(), "--max-body", std::to_string(kMaxBody)}) {
    auto a = generatorFor(kUnitA, 1);
    auto b = generatorFor(kUnitB, 5000);
    casesA = a.generate(5);
    casesB = b.generate(5);
    fixtures::insertCases(*server.server, casesA);
    fixtures::insertCases(*server.server, casesB);
    for (const char* unit : {kUnitA, kUnitB, "3201020101"})
      server.server->execute("INSERT INTO Department(基本编码,现在编码,对接时间,间隔天数,传输情况,状态) VALUES('" +
                             std::string(unit) + "','" + unit + "','2024-05-01',3,'100','T')");
  }

  static std::string unitsFile() {
    static testsupport::TempDir dir("units");
    const auto file = dir.file("units.txt");
    std::ofstream(file) << "# the county's units\n"
                        << appserver::unitsFileLine(kUnitA, kTokenA) << "  # unit A\n\n"
                        << appserver::unitsFileLine(kUnitB, kTokenB) << "\n";
    return file.string();
  }

  httplib::Result post(const std::string& path, const std::string& body, const std::string& token) {
    httplib::Client raw("127.0.0.1", server.process->port());
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return raw.Post(path.c_str(), headers, body, "application/json");
  }

  std::string idOf(const fixtures::GeneratedCase& c) const { return c["儿童内码"].toText(); }

  ServerFixture server;
  std::vector<fixtures::GeneratedCase> casesA, casesB;
};

json commandBody(const std::string& command) { return {{"command", command}}; }

json insertBody(const fixtures::GeneratedCase& c) {
  json row = json::array();
  for (const auto& v : c.child) row.push_back(appserver::valueToJson(v));
  return {{"command", "SELECT * FROM Child"}, {"maxErrors", -1}, {"fields", fixtures::childColumns()},
          {"inserted", json::array({row})}};
}

// An edit of one department row as the status window sends it, with
// `column` set to `value`.
json departmentEdit(const std::string& listCode, const std::string& rowCode, const std::string& column,
                    const json& value) {
  const std::vector<std::string> fields = {"基本编码", "现在编码", "全称", "简称", "级别", "上级编码", "修改",
                                           "查询编码", "对接时间", "间隔天数", "传输情况", "状态", "上传情况"};
  json original = json::array();
  for (const auto& f : fields) {
    if (f == "基本编码" || f == "现在编码") original.push_back(rowCode);
    else if (f == "对接时间") original.push_back("2024-05-01");
    else if (f == "间隔天数") original.push_back(3);
    else if (f == "传输情况") original.push_back("100");
    else if (f == "状态") original.push_back("T");
    else original.push_back(nullptr);
  }
  json current = original;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == column) current[i] = value;
  return {{"command", status::departmentListCommand(listCode, 0, std::nullopt)},
          {"maxErrors", 0},
          {"fields", fields},
          {"modified", json::array({{{"original", original}, {"current", current}}})}};
}

TEST(HostileRequests, AreRefusedAndChangeNothing) {
  TwoUnits f;
  const std::string idA = f.idOf(f.casesA[0]);
  const std::string idB = f.idOf(f.casesB[0]);
  const std::string pageB = appserver::downloadPageCommand(true, "3202030100", "", "2000-01-01 00:00:00", "");
  auto strangerCase = f.casesB[1];
  strangerCase["儿童内码"] = "999999";
  std::vector<std::string> badFields = fixtures::childColumns();
  badFields[1] = "儿童编码\" = 1; DROP TABLE Child; --";
  json badFieldBody = insertBody(f.casesA[1]);
  badFieldBody["fields"] = badFields;

  struct Case {
    const char* what;
    std::string path;
    std::string body;
    std::string token;
    int status;
  };
  const Case cases[] = {
      {"arbitrary SQL through pExeSql", "/method/pExeSql", commandBody("DELETE FROM Child").dump(), kCounty, 403},
      {"arbitrary SQL through GetChildData", "/method/GetChildData",
       commandBody("SELECT 儿童姓名, 家庭住址 FROM Child").dump(), kCounty, 403},
      {"arbitrary SQL through open", "/provider/OraAddProvider/open",
       json{{"command", "SELECT * FROM Child"}, {"fetchRows", true}}.dump(), kCounty, 403},
      {"arbitrary SQL through execute", "/provider/OraAddProvider/execute", commandBody("DROP TABLE Child").dump(),
       kCounty, 403},
      {"arbitrary SQL through the status list", "/provider/OraPrdTranMain/open",
       commandBody("Select * from Child").dump(), kCounty, 403},
      {"arbitrary SQL as the apply command", "/provider/OraAddProvider/apply",
       [&] {
         json b = insertBody(f.casesA[1]);
         b["command"] = "SELECT * FROM Department";
         return b.dump();
       }(),
       kCounty, 403},
      {"arbitrary SQL as the status list's apply command", "/provider/OraPrdTranMain/apply",
       [&] {
         json b = departmentEdit(kUnitA, kUnitA, "间隔天数", 40);
         b["command"] = "UPDATE Department SET 状态='T'";
         return b.dump();
       }(),
       kCounty, 403},
      {"a stacked statement", "/method/pExeSql",
       commandBody(appserver::deleteBatchStatement("'" + idA + "'") + "; DELETE FROM Child").dump(), kTokenA, 403},
      {"a comment trick", "/method/pExeSql",
       commandBody(appserver::deleteBatchStatement("'" + idA + "'") + " --").dump(), kTokenA, 403},
      {"another unit's page", "/method/GetChildData", commandBody(pageB).dump(), kTokenA, 403},
      {"the whole county's page", "/method/GetChildData",
       commandBody(appserver::downloadPageCommand(false, "", "%", "2000-01-01", "")).dump(), kTokenA, 403},
      {"another unit's cases deleted", "/method/pExeSql",
       commandBody(appserver::deleteBatchStatement("'" + idA + "','" + idB + "'")).dump(), kTokenA, 403},
      {"a case sent as another unit's", "/provider/OraAddProvider/apply", insertBody(strangerCase).dump(), kTokenA,
       403},
      {"another unit's department row", "/provider/OraAddProvider/execute",
       commandBody(appserver::departmentBlock(kUnitB, 100)).dump(), kTokenA, 403},
      {"another unit's status list", "/provider/OraPrdTranMain/open",
       commandBody(status::departmentListCommand("3202", 0, std::nullopt)).dump(), kTokenA, 403},
      {"another unit's status row edited", "/provider/OraPrdTranMain/apply",
       departmentEdit("3202", kUnitB, "间隔天数", 40).dump(), kTokenA, 403},
      {"a status column the window never edits", "/provider/OraPrdTranMain/apply",
       departmentEdit(kUnitA, kUnitA, "状态", "F").dump(), kTokenA, 403},
      {"a field name that is SQL", "/provider/OraAddProvider/apply", badFieldBody.dump(), kTokenA, 400},
      {"a line break to forge a log line", "/method/pExeSql%0A2024-06-01 AUDIT unit=32020301 write=batch-delete",
       commandBody("x").dump(), kTokenA, 404},
      {"a malformed body", "/method/pExeSql", "{\"command\": ", kTokenA, 400},
      {"an oversized body", "/method/pExeSql", std::string(kMaxBody + 1, ' '), kTokenA, 413},
      {"no token", "/method/pExeSql", commandBody(appserver::deleteBatchStatement("'" + idA + "'")).dump(), "", 401},
      {"a wrong token", "/method/pExeSql", commandBody(appserver::deleteBatchStatement("'" + idA + "'")).dump(),
       "token-of-unit-c", 401},
      {"a unit's token hash as token", "/method/pExeSql",
       commandBody(appserver::deleteBatchStatement("'" + idA + "'")).dump(), appserver::sha256Hex(kTokenA), 401},
  };

  const std::string before = databaseImage(f.server);
  for (const auto& c : cases) {
    auto res = f.post(c.path, c.body, c.token);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
  }
  EXPECT_EQ(databaseImage(f.server), before);

  const std::string log = f.server.logText();
  for (const char* secret : {kTokenA, kTokenB, kCounty}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_EQ(log.find("\n2024-06-01 AUDIT"), std::string::npos) << "a refused call wrote an audit line";
  EXPECT_EQ(log.find(" AUDIT unit=32010201"), std::string::npos) << "a refused call wrote an audit line";
}

TEST(HostileRequests, TheTokenIsCheckedBeforeTheBodyIsRead) {
  TwoUnits f;
  // Headers that announce a gigabyte, and no body at all: the answer comes
  // at once, from the headers alone.
  for (const std::string& auth : {std::string(), std::string("Authorization: Bearer ") + kTokenA + "\r\n"}) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(f.server.process->port()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const std::string head = "POST /method/pExeSql HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth +
                             "Content-Type: application/json\r\nContent-Length: 1000000000\r\n\r\n";
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    char answer[64] = {};
    ASSERT_GT(::read(fd, answer, sizeof answer - 1), 12) << "no answer before the body";
    EXPECT_EQ(std::string(answer).substr(9, 3), auth.empty() ? "401" : "413") << answer;
    ::close(fd);
  }
}

TEST(HostileRequests, EachTokenSeesItsOwnBusiness) {
  TwoUnits f;
  auto ids = [&](const httplib::Result& res) {
    std::set<std::string> out;
    auto packet = appserver::packetFromJson(json::parse(res->body).at("packet"));
    for (const auto& row : packet.rows) out.insert(row[fixtures::childColumnIndex("儿童内码")].toText());
    return out;
  };
  auto idsOf = [&](const std::vector<fixtures::GeneratedCase>& cases) {
    std::set<std::string> out;
    for (const auto& c : cases) out.insert(f.idOf(c));
    return out;
  };
  f.server.server->execute("UPDATE Child SET 上传时间='2024-05-30 08:00:00'");
  const std::string pageA = appserver::downloadPageCommand(true, "3201020100", "", "2000-01-01 00:00:00", "");
  auto mine = f.post("/method/GetChildData", commandBody(pageA).dump(), kTokenA);
  ASSERT_EQ(mine->status, 200) << mine->body;
  EXPECT_EQ(ids(mine), idsOf(f.casesA));
  // The county token reads any unit's page.
  const std::string pageB = appserver::downloadPageCommand(true, "3202030100", "", "2000-01-01 00:00:00", "");
  auto county = f.post("/method/GetChildData", commandBody(pageB).dump(), kCounty);
  ASSERT_EQ(county->status, 200) << county->body;
  EXPECT_EQ(ids(county), idsOf(f.casesB));

  // Verification finds the unit's own case, not the other unit's.
  const std::string both = "'" + f.idOf(f.casesA[0]) + "','" + f.idOf(f.casesB[0]) + "'";
  const std::string uploadTime = "2024-05-30 08:00:00";
  auto verify = f.post("/provider/OraAddProvider/open",
                       json{{"command", appserver::verifyQuery(uploadTime, both, "3201020100")}, {"fetchRows", true}}.dump(), kTokenA);
  ASSERT_EQ(verify->status, 200) << verify->body;
  const auto found = appserver::packetFromJson(json::parse(verify->body).at("packet"));
  ASSERT_EQ(found.rows.size(), 1u);
  EXPECT_EQ(found.rows[0][0].toText(), f.idOf(f.casesA[0]));

  // The status list of unit A holds A and the unit below it, not B.
  auto list = f.post("/provider/OraPrdTranMain/open", commandBody(status::departmentListCommand(kUnitA, 0, {})).dump(),
                     kTokenA);
  ASSERT_EQ(list->status, 200) << list->body;
  EXPECT_EQ(appserver::packetFromJson(json::parse(list->body).at("packet")).rows.size(), 2u);

  // A write is audited with the unit and the rows, nothing else.
  auto del = f.post("/method/pExeSql", commandBody(appserver::deleteBatchStatement("'" + f.idOf(f.casesA[0]) + "'")).dump(),
                    kTokenA);
  ASSERT_EQ(del->status, 200) << del->body;
  const std::string log = f.server.logText();
  EXPECT_NE(log.find(" AUDIT unit=32010201 write=batch-delete rows=1\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(f.idOf(f.casesA[0])), std::string::npos);
}

}  // namespace
}  // namespace casesync::testing
