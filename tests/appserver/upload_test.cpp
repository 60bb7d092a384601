// The upload through the application server, on a real casesync-appserver.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "AppWindowFixture.h"
#include "fixtures/ChildColumns.h"

namespace casesync::testing {
namespace {

// The upload time a run at the fixture's clock (no server time) stamps.
constexpr const char* kStamp = "2024-06-01 09:30:00";

AppWindowFixture::StepRun upload(AppWindowFixture& f) { return f.runStep(&appserver::AppSrvSession::AppSrvUpLoad); }

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(AppSrvUpLoad, SendsBatchesOf100VerifiesAndRecordsEachBatch) {
  AppWindowFixture f;
  for (int i = 0; i < 150; ++i) f.addLocal(f.makeCase(i % 3 ? "T" : "X"));
  f.addLocal(f.makeCase("F", "1"));  // in step: not sent
  std::vector<std::string> transferAtSecondCheck;
  f.view.onLog = [&](const std::string& line) {
    if (line == "儿童个案数据正确上传50条记录")
      transferAtSecondCheck.push_back(f.serverText("SELECT 传输情况 FROM Department WHERE 基本编码='32010201'"));
  };

  auto run = upload(f);

  const auto& log = f.view.log();
  auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  EXPECT_TRUE(has("查询到共有150(条)儿童个案信息,需要上传."));
  EXPECT_TRUE(f.view.logContains("  正在进行第1次上传100(条)个案数据..."));
  EXPECT_TRUE(f.view.logContains("  第1次上传100(条)个案数据完成"));
  EXPECT_TRUE(f.view.logContains("  正在上传儿童个案数据..."));
  EXPECT_TRUE(f.view.logContains("  上传儿童个案数据数据完成..."));
  EXPECT_TRUE(has("儿童个案数据正确上传100条记录"));
  EXPECT_TRUE(f.view.logContains("  儿童个案数据上传结束！"));
  EXPECT_FALSE(f.view.logContains("出错"));

  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='F' AND 上传标志='1'"), 151);
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child"), 150);
  EXPECT_EQ(f.server.count(std::string("SELECT COUNT(*) FROM Child WHERE 数据状态='F' AND 现位置='3201020100' AND "
                                       "上传时间='") + kStamp + "'"),
            150);
  // Two department blocks: '100' after the first batch, '50' after the second.
  EXPECT_EQ(transferAtSecondCheck, std::vector<std::string>{"100"});
  EXPECT_EQ(f.serverText("SELECT 传输情况 || 状态 FROM Department WHERE 基本编码='32010201'"), "50F");
  EXPECT_EQ(f.localText("SELECT 发生日期 || ' ' || 发生时间 FROM Rqbz WHERE 日期标志='ChildDown'"), kStamp);

  // Two lines per verified batch; the verified list is the server's rows in reverse, each with a comma.
  const std::string updata = f.fileText("Updata.log");
  EXPECT_EQ(lineCount(updata), 4u);
  EXPECT_EQ(updata.find("上传个案内码'"), 0u);
  EXPECT_NE(updata.find("\r\n正确上传个案内码"), std::string::npos);
}

TEST(AppSrvUpLoad, RejectedCasesAreListedStayPendingAndDoNotBlockTheRest) {
  AppWindowFixture f;
  auto noSex = f.makeCase("T");
  noSex["儿童性别"] = "";
  auto badId = f.makeCase("X");
  badId["儿童内码"] = "12A";
  f.addLocal(noSex);
  f.addLocal(badId);
  for (int i = 0; i < 3; ++i) f.addLocal(f.makeCase("T"));

  {
    auto run = upload(f);
    EXPECT_TRUE(run.window->stepFailed()) << "rejected cases stay pending";
  }
  const std::string path = std::filesystem::absolute(f.dir.file("ChildIDError.log")).lexically_normal().string();
  ASSERT_EQ(f.view.boxes().size(), 1u);
  EXPECT_EQ(f.view.boxes()[0].text, path);
  std::string errors = f.fileText("ChildIDError.log");
  EXPECT_NE(errors.find("儿童性别不能为空,该儿童信息为:" + noSex.text("儿童内码") + ",儿童编码:" +
                        noSex.text("儿童编码") + ",儿童姓名:" + noSex.text("儿童姓名") + ",儿童性别:,出生日期:"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("儿童内码不正确,该儿童信息为:12A,儿童编码:"), std::string::npos) << errors;
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 3);
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child"), 3);

  // The next run rejects them again; the file grows.
  { auto run = upload(f); }
  EXPECT_EQ(lineCount(f.fileText("ChildIDError.log")), 4u);
  EXPECT_EQ(f.view.boxes().size(), 2u);
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态 IN ('T','X')"), 2);
}

TEST(AppSrvUpLoad, AFullBatchOfRejectedCasesIsSkippedNotSentNorRepeated) {
  AppWindowFixture f;
  for (int i = 0; i < 100; ++i) {
    auto c = f.makeCase("T");
    c["儿童性别"] = "";
    f.addLocal(c);
  }
  f.addLocal(f.makeCase("T"));  // after them in identifier order
  f.view.scriptAnswers({});
  { auto run = upload(f); }
  EXPECT_EQ(f.view.boxes().size(), 100u);
  EXPECT_FALSE(f.view.logContains("远程服务器出错"));
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 1);
  // Only the second batch, the one good case, reached the server.
  const std::string log = f.server.logText();
  EXPECT_EQ(log.find("/method/pExeSql"), log.rfind("/method/pExeSql"));
  EXPECT_TRUE(f.view.logContains("  儿童个案数据上传结束！"));
}

TEST(AppSrvUpLoad, DeletedCasesGoUpAsDeletedAndEndWithFlag9) {
  AppWindowFixture f;
  auto sent = f.makeCase("D", "1");
  auto never = f.makeCase("D", "0");
  f.addLocal(sent);
  f.addLocal(never);
  { auto run = upload(f); }
  EXPECT_EQ(f.serverText("SELECT 数据状态 FROM Child WHERE 儿童内码='" + sent.text("儿童内码") + "'"), "D");
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child"), 1);
  EXPECT_EQ(f.localText("SELECT 数据状态 || 上传标志 FROM Child WHERE 儿童内码='" + sent.text("儿童内码") + "'"), "D9");
  EXPECT_EQ(f.localText("SELECT 数据状态 || 上传标志 FROM Child WHERE 儿童内码='" + never.text("儿童内码") + "'"), "D0");
}

TEST(AppSrvUpLoad, AServerThatFindsMoreRowsThanTheBatchMarksNothing) {
  AppWindowFixture f;
  if (f.server.onMariaDb()) GTEST_SKIP() << "the doubling trigger is written for SQLite";
  // A server table without a key, whose trigger stores every case twice
  // (plain SQLite: a trigger is not something the exchange's dialect speaks).
  std::string create = "DROP TABLE Child; CREATE TABLE Child(";
  for (const auto& def : fixtures::childColumnDefs()) create += (create.back() == '(' ? "" : ",") + def.declaration();
  create += ");CREATE TRIGGER twice AFTER INSERT ON Child WHEN NEW.备注 IS NOT 'copy' BEGIN "
            "INSERT INTO Child(儿童内码, 上传时间, 现位置, 备注) VALUES(NEW.儿童内码, NEW.上传时间, NEW.现位置, 'copy'); END;";
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(f.server.dir.file("server.db").c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  sqlite3_close(raw);
  for (int i = 0; i < 3; ++i) f.addLocal(f.makeCase("T"));

  {
    auto run = upload(f);
    EXPECT_TRUE(run.window->stepFailed()) << "nothing was marked";
  }
  EXPECT_TRUE(f.view.logContains("儿童个案数据上传正确"));
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='T'"), 3);
  // The date flag and the department block still follow.
  EXPECT_EQ(f.localText("SELECT 发生日期 FROM Rqbz WHERE 日期标志='ChildDown'"), "2024-06-01");
  EXPECT_EQ(f.serverText("SELECT 传输情况 FROM Department WHERE 基本编码='32010201'"), "3");
}

// Plain SQLite on the server's file, for what the exchange's dialect does not speak (triggers).
void onServerFile(AppWindowFixture& f, const std::string& sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(f.server.dir.file("server.db").c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  sqlite3_close(raw);
}

TEST(AppSrvUpLoad, RowsTheServerRefusesAreRejectedCasesNotSilentlyDropped) {
  AppWindowFixture f;
  if (f.server.onMariaDb()) GTEST_SKIP() << "the server-side trigger is written for SQLite";
  onServerFile(f, "CREATE TRIGGER refuse BEFORE INSERT ON Child WHEN NEW.儿童姓名 = '拒收' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  auto refused = f.makeCase("T");
  refused["儿童姓名"] = "拒收";
  f.addLocal(refused);
  for (int i = 0; i < 2; ++i) f.addLocal(f.makeCase("X"));
  {
    auto run = upload(f);
    EXPECT_TRUE(run.window->stepFailed());
  }
  const std::string errors = f.fileText("ChildIDError.log");
  EXPECT_NE(errors.find("儿童个案数据有错,该儿童信息为:" + refused.text("儿童内码") + ",儿童编码:" +
                        refused.text("儿童编码") + ",儿童姓名:拒收"),
            std::string::npos)
      << errors;
  EXPECT_EQ(lineCount(errors), 1u);
  EXPECT_EQ(f.localText("SELECT 数据状态 FROM Child WHERE 儿童内码='" + refused.text("儿童内码") + "'"), "T");
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 2);
}

TEST(AppSrvUpLoad, VerificationDoesNotTakeAnotherUnitsRowOfTheSameMinuteForOurs) {
  // Another unit sends the same child in the same minute, just after our
  // insert: the server's row then carries the other unit's code.
  AppWindowFixture f;
  if (f.server.onMariaDb()) GTEST_SKIP() << "the server-side trigger is written for SQLite";
  onServerFile(f, "CREATE TRIGGER otherUnit AFTER INSERT ON Child WHEN NEW.儿童姓名 = '同分钟' "
                  "BEGIN UPDATE Child SET 现位置 = '3201020200' WHERE 儿童内码 = NEW.儿童内码; END;");
  auto contested = f.makeCase("T");
  contested["儿童姓名"] = "同分钟";
  f.addLocal(contested);
  f.addLocal(f.makeCase("T"));
  { auto run = upload(f); }
  EXPECT_EQ(f.localText("SELECT 数据状态 FROM Child WHERE 儿童内码='" + contested.text("儿童内码") + "'"), "T")
      << "our version did not stay on the server: it goes up again";
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 1);
}

TEST(AppSrvUpLoad, NeverMovesTheLastDownloadTimeBack) {
  // This run's download stored the server's time, later in the minute the
  // upload time is cut to. Set back to the minute, the next download would
  // fetch the cases uploaded since and overwrite the host's newer changes.
  AppWindowFixture f;
  f.local->execute("UPDATE Rqbz SET 发生日期='2024-06-01', 发生时间='09:30:41.250' WHERE 日期标志='ChildDown'");
  f.addLocal(f.makeCase("T"));
  upload(f);
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 1);
  EXPECT_EQ(f.localText("SELECT 发生日期 || ' ' || 发生时间 FROM Rqbz WHERE 日期标志='ChildDown'"),
            "2024-06-01 09:30:41.250");
}

TEST(AppSrvUpLoad, AShortUnitCodeUploadsNothingAndSaysNothing) {
  AppWindowFixture f("3201020");
  f.addLocal(f.makeCase("T"));
  { auto run = upload(f); }
  EXPECT_TRUE(f.view.log().empty());
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child"), 0);
}

}  // namespace
}  // namespace casesync::testing
