// Cases carrying values that break naive statement building or text
// conversion travel through whole runs: down from the server into the
// unit's database, and up from the unit to the server. Each value must
// arrive byte for byte, and no value may ever change a statement: the marker
// every value carries must only ever be seen inside a string literal.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "AppServerThread.h"
#include "HostFolder.h"
#include "db/RowEditor.h"
#include "fixtures/CaseGenerator.h"
#include "localdb/SqlLiteral.h"

namespace casesync::hostile {
namespace {

constexpr std::string_view kMarker = "HOSTILE";

struct HostileValue {
  const char* what;
  std::string value;
};

std::string repeated(std::string_view piece, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

std::vector<HostileValue> hostileValues() {
  const std::string m(kMarker);
  return {
      {"apostrophes", "O'Brien '' " + m + " '"},
      {"a statement in a value", "'; drop table Child; --" + m},
      {"a NUL byte", std::string("a\0b", 3) + m},
      {"bytes that are not GBK", "\x81\x20\xff\xfe" + m + "\x80"},
      {"4-byte UTF-8", "\xF0\xA0\x80\x80\xF0\x9F\x98\x80" + m},
      {"10 kB", m + repeated("接种", 10 * 1024)},
  };
}

// The text columns each hostile case carries its value in.
const std::vector<std::string> kColumns = {"儿童姓名", "父亲姓名", "户口地址", "过敏史", "备注"};

fixtures::GeneratedCase hostileCase(fixtures::CaseGenerator& generator, const HostileValue& v) {
  fixtures::GeneratedCase c = generator.next();
  c["现位置"] = generator.paddedUnitCode();
  c["原位置"] = generator.paddedUnitCode();
  c["上传时间"] = "2024-04-01 08:00:00.000";
  for (const std::string& column : kColumns) c[column] = v.value;
  return c;
}

fixtures::CaseGenerator generatorFor(const HostFolder& folder) {
  fixtures::CaseGeneratorOptions options;
  options.unitCode = folder.unitCode();
  options.elsewherePercent = options.childJJPercent = options.movedPercent = options.apostrophePercent = 0;
  options.blankPercent = options.emptySexPercent = 0;
  return fixtures::CaseGenerator(options);
}

// The hostile columns of one case as stored; empty when the case is missing.
std::map<std::string, std::string> valuesOf(db::Connection& connection, const std::string& id) {
  std::string select = "select ";
  for (std::size_t i = 0; i < kColumns.size(); ++i) select += (i ? ", " : "") + kColumns[i];
  auto cursor = connection.query(select + " from Child where 儿童内码 = " + localdb::SqlLiteral(id));
  std::map<std::string, std::string> values;
  if (!cursor->next()) return values;
  for (std::size_t i = 0; i < kColumns.size(); ++i) values[kColumns[i]] = cursor->text(i);
  return values;
}

bool arrivedUnchanged(db::Connection& destination, const fixtures::GeneratedCase& c) {
  const auto arrived = valuesOf(destination, c.text("儿童内码"));
  if (arrived.empty()) return false;
  for (const std::string& column : kColumns)
    if (arrived.at(column) != c.text(column)) return false;
  return true;
}

void expectNoStatementChanged(const HostFolder& folder) {
  ASSERT_FALSE(folder.statements().empty());
  for (const std::string& sql : folder.statements()) {
    const std::string outside = markerOutsideLiterals(sql, kMarker);
    EXPECT_TRUE(outside.empty()) << "a value left its literal as \"" << outside.substr(0, 80) << "\" in\n"
                                 << sql.substr(0, 400);
  }
}

// The check itself: a value spliced in without the literal routine is seen.
TEST(HostileData, AValueThatLeftItsLiteralIsSeen) {
  const std::string value = "'; drop table Child; --" + std::string(kMarker);
  EXPECT_NE(markerOutsideLiterals("update Child set 备注='" + value + "' where 儿童内码='1'", kMarker), "");
  EXPECT_EQ(markerOutsideLiterals("update Child set 备注=" + localdb::SqlLiteral(value) + " where 儿童内码='1'", kMarker), "");
}

void PrintTo(const HostileValue& v, std::ostream* out) { *out << v.what; }

class HostileValues : public ::testing::TestWithParam<HostileValue> {};

enum class Journey { Down, Up };

// Down: a hostile case on the server goes to the unit. Up: the unit changed
// a case to the hostile value and it goes to the server. Either way an
// ordinary case travels beside it and must arrive whatever became of the
// first. SQL Server stores every one of these values, so each path brings
// each across unchanged.
void expectJourneyKeepsTheValue(HostFolder& folder, Journey journey, const HostileValue& value) {
  auto generator = generatorFor(folder);
  auto hostile = hostileCase(generator, value);
  auto ordinary = hostileCase(generator, {"ordinary", "王小明"});
  db::Connection& from = journey == Journey::Down ? folder.server() : folder.local();
  db::Connection& to = journey == Journey::Down ? folder.local() : folder.server();
  hostile["数据状态"] = ordinary["数据状态"] = journey == Journey::Down ? "F" : "T";
  db::insertRow(from, "Child", hostile.child);
  db::insertRow(from, "Child", ordinary.child);

  testsupport::RecordingView view;
  const transfer::HeadlessResult result = folder.run(view);
  EXPECT_NE(result.outcome, transfer::RunOutcome::Interrupted) << result.error << "\n" << view.logText();
  EXPECT_TRUE(arrivedUnchanged(to, hostile)) << view.logText();
  EXPECT_TRUE(arrivedUnchanged(to, ordinary)) << "a hostile case keeps no other case away\n" << view.logText();
  expectNoStatementChanged(folder);
}

TEST_P(HostileValues, DirectDownloadBringsTheValueUnchanged) {
  HostFolder folder("hostile-down");
  folder.writeIni(HostFolder::directIni());
  expectJourneyKeepsTheValue(folder, Journey::Down, GetParam());
}

TEST_P(HostileValues, DirectUploadSendsTheValueUnchanged) {
  HostFolder folder("hostile-up");
  folder.writeIni(HostFolder::directIni());
  expectJourneyKeepsTheValue(folder, Journey::Up, GetParam());
}

// The same journeys through the application server, which runs in this
// process so that the statements it runs are checked as well.
std::unique_ptr<AppServerThread> startAppServer(HostFolder& folder) {
  auto server = std::make_unique<AppServerThread>(
      folder.logged(db::openConnection("Provider=SQLite;Data Source=" + (folder.path() / "server.db").string())));
  folder.writeIni("[KvSQLData]\nData Source=127.0.0.1\nInitial Catalog=kvunit\n"
                  "[AppServer]\nSrvConType=1\nServerAddr=127.0.0.1\nServerPort=" +
                  std::to_string(server->port()) + "\n");
  return server;
}

TEST_P(HostileValues, AppServerDownloadBringsTheValueUnchanged) {
  HostFolder folder("hostile-app-down");
  const auto appServer = startAppServer(folder);
  expectJourneyKeepsTheValue(folder, Journey::Down, GetParam());
}

TEST_P(HostileValues, AppServerUploadSendsTheValueUnchanged) {
  HostFolder folder("hostile-app-up");
  const auto appServer = startAppServer(folder);
  expectJourneyKeepsTheValue(folder, Journey::Up, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Values, HostileValues, ::testing::ValuesIn(hostileValues()),
                         [](const auto& info) {
                           std::string name;
                           for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace casesync::hostile
