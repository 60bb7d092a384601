// The direct upload end to end on SQLite files: batches, the per-case
// statements and what they leave on the server, the bookkeeping on both
// sides, refused cases, stops, the elsewhere merge and the child_jj rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "db/RowEditor.h"
#include "support/ServerErrors.h"
#include "text/Gbk.h"
#include "transfer/ProductionSteps.h"
#include "upload/UploadWorld.h"

namespace casesync::upload::tests {
namespace {

namespace errors = testsupport::serverErrors;
using testsupport::StatementPattern;

// True when any line holds the fragment anywhere, not only as a whole line.
bool contains(const std::vector<std::string>& lines, const std::string& fragment) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

// The statements that write the case: its delete, update and insert (and its child_jj rows).
StatementPattern caseStatements(const std::string& id) { return StatementPattern::containing("'" + id + "'"); }

// Skips bare "count:" events, which clear the counter, and returns the text of the last real one.
// For example, "count:250/250" gives "250/250".
std::string lastNonEmptyCount(const testsupport::RecordingView& view) {
  std::string last;
  for (const auto& e : view.events())
    if (e.rfind("count:", 0) == 0 && e.size() > 6) last = e.substr(6);
  return last;
}

TEST(DirectUpload, ReadsBatchesOfMaxCountAndEndsWithTheBookkeeping) {
  UploadWorld world;
  const auto ids = world.addPendingCases(2500);
  const auto deletions = world.count(world.local(), "select count(*) from Child where 数据状态='D'");
  UploadRun run(world, 1000);
  run.upload();

  // Each batch resumes after the last case of the one before: 1000, 1000, 500, then nothing.
  const auto batches = run.localStatements().matching("select top 1000 * from Child where");
  // The fourth query starts after the last case and returns nothing; that empty batch ends the
  // loop.
  ASSERT_EQ(batches.size(), 4u);
  EXPECT_NE(batches[0].find("儿童内码>'' order by 儿童内码"), std::string::npos);
  EXPECT_NE(batches[1].find("儿童内码>'" + ids[999] + "' order by"), std::string::npos);
  EXPECT_NE(batches[2].find("儿童内码>'" + ids[1999] + "' order by"), std::string::npos);
  EXPECT_NE(batches[3].find("儿童内码>'" + ids[2499] + "' order by"), std::string::npos);

  // All X and T cases end as sent, and every D case is retired with flag 9. Every one of the 2500
  // rows on the server carries the run's server time.
  EXPECT_EQ(world.count(world.local(), "select count(*) from Child where 数据状态 in ('X','T')"), 0);
  EXPECT_EQ(world.count(world.local(), "select count(*) from Child where 数据状态='D' and 上传标志='9'"), deletions);
  EXPECT_EQ(world.count(world.server(), "select count(*) from Child where 上传时间='2024-06-03 10:15:30.250'"), 2500);

  Row department = world.serverDepartment();
  // The transfer state reads total/sent, and the contact date takes its date from the local clock,
  // not from the server time.
  EXPECT_EQ(department["传输情况"], "2500/2500");
  EXPECT_EQ(department["状态"], "T");
  EXPECT_EQ(department["对接时间"], "2024-06-03");
  Row childDown = world.localDateFlag("ChildDown");
  EXPECT_EQ(childDown["发生日期"], "2024-06-03 ");
  EXPECT_EQ(childDown["发生时间"], "10:15:30.250");
  Row level = world.localDateFlag("KvSvr_30");
  EXPECT_EQ(level["发生日期"], "2024-06-03");
  EXPECT_EQ(level["发生时间"], "10:15:30.250");

  const auto& log = run.view().log();
  EXPECT_TRUE(contains(log, "  共有 2500条数据需要上传。"));
  EXPECT_TRUE(log.back().ends_with("  2500条数据上传成功！")) << log.back();
  EXPECT_EQ(run.view().countTip(), "");
  // Only the upload server kind is requested during the whole run.
  EXPECT_EQ(run.host().kindsAsked, std::vector<std::string>{"KvUp"});
  EXPECT_FALSE(run.window().stepFailed());
}

TEST(DirectUpload, GaugeStartsAtOnePercentAndFillsWithTheLastCase) {
  UploadWorld world;
  world.addPendingCases(250);
  UploadRun run(world);
  run.upload();
  const auto& events = run.view().events();
  auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  // For 250 cases the gauge maximum is 252, the count plus two. It is set to 2 before the first
  // count event and reaches the maximum after the last case.
  EXPECT_LT(at("progress.max:252"), at("progress:2"));
  EXPECT_LT(at("progress:2"), at("count:1/250"));
  EXPECT_EQ(run.view().progressMax(), 252);
  EXPECT_EQ(run.view().progress(), 252);
  EXPECT_TRUE(run.view().progressVisible());
  EXPECT_EQ(lastNonEmptyCount(run.view()), "250/250");
  EXPECT_EQ(run.view().countTip(), "");
}

TEST(DirectUpload, EachLetterLeavesTheServerAndTheLocalCaseRight) {
  UploadWorld world;
  auto onServer = [&](fixtures::GeneratedCase c, const std::string& name) {
    c["儿童姓名"] = db::Value(name);  // what an earlier upload left there
    world.addServer(c);
  };
  auto x = world.makeCase("X1", "X", "1");
  onServer(x, "旧名");
  auto t = world.makeCase("T1", "T", "1");
  onServer(t, "旧名");
  auto tNew = world.makeCase("T2", "T", "0");
  auto d = world.makeCase("D1", "D", "1");
  onServer(d, "旧名");
  auto dNew = world.makeCase("D2", "D", "1");
  auto dNever = world.makeCase("D0", "D", "0");
  auto restricted = world.makeCase("B1", "T", "1");
  restricted["儿童区域划分"] = db::Value("BBB");
  restricted["异地接种"] = db::Value("1");
  onServer(restricted, "旧名");
  auto bbbPlain = world.makeCase("B0", "T", "1");
  bbbPlain["儿童区域划分"] = db::Value("BBB");
  onServer(bbbPlain, "旧名");
  auto quotes = world.makeCase("Q1", "T", "0");
  quotes["儿童姓名"] = db::Value("O'Neil 张'");
  quotes["备注"] = db::Value("it's ''fine''");
  auto selEmpty = world.makeCase("S0", "T", "0");
  selEmpty["选择"] = db::Value("");
  auto selNull = world.makeCase("SN", "T", "0");
  selNull["选择"] = db::Value();
  auto selSet = world.makeCase("S1", "T", "0");
  selSet["选择"] = db::Value(true);
  // Twelve local cases are set up; D0, a deletion with flag "0", is the one not counted as
  // pending, hence 11/11 below.
  for (auto* c : {&x, &t, &tNew, &d, &dNew, &dNever, &restricted, &bbbPlain, &quotes, &selEmpty, &selNull, &selSet})
    world.addLocal(*c);

  UploadRun run(world);
  run.upload();

  struct Expect {
    const char* id;
    const char* serverLetter;  // nullptr: not on the server
    const char* serverName;
    const char* localLetter;
    const char* localFlag;
  };
  const std::string localName = x.text("儿童姓名");
  // D0 is retired locally with flag 9 but never reaches the server, and D2, which has no server
  // row, arrives as F. B1 is restricted (area BBB and elsewhere flag "1"), so its server name
  // stays the old one even though its letter and stamp are updated. B0 shares the area but not the
  // flag, so it takes the local name.
  for (const Expect& e : {Expect{"X1", "F", nullptr, "F", "1"}, Expect{"T1", "F", nullptr, "F", "1"},
                          Expect{"T2", "F", nullptr, "F", "1"}, Expect{"D1", "D", nullptr, "D", "9"},
                          Expect{"D2", "F", nullptr, "D", "9"}, Expect{"D0", nullptr, nullptr, "D", "9"},
                          Expect{"B1", "F", "旧名", "F", "1"}, Expect{"B0", "F", nullptr, "F", "1"}}) {
    SCOPED_TRACE(e.id);
    auto local = world.localCase(e.id);
    ASSERT_TRUE(local);
    EXPECT_EQ((*local)["数据状态"], e.localLetter);
    EXPECT_EQ((*local)["上传标志"], e.localFlag);
    auto server = world.serverCase(e.id);
    if (!e.serverLetter) {
      EXPECT_FALSE(server);
      continue;
    }
    ASSERT_TRUE(server);
    EXPECT_EQ((*server)["数据状态"], e.serverLetter);
    EXPECT_EQ((*server)["上传时间"], kUploadStamp);
    // With no expected server name, the server must hold the local one, showing the earlier
    // upload's name was overwritten.
    EXPECT_EQ((*server)["儿童姓名"], e.serverName ? e.serverName : (*local)["儿童姓名"]);
    EXPECT_EQ((*server)["接种疫苗"], (*local)["接种疫苗"]);
    EXPECT_EQ((*server)["全程服务内容"], kPaddedUnitCode);
  }
  EXPECT_EQ(world.count(world.server(), "select count(*) from Child where 儿童内码 in ('X1','T1','D1','B1','B0')"), 5);

  auto q = world.serverCase("Q1");
  ASSERT_TRUE(q);
  EXPECT_EQ((*q)["儿童姓名"], "O'Neil 张'");
  EXPECT_EQ((*q)["备注"], "it's ''fine''");
  // Both empty and NULL 选择 reach the server as 0, and true becomes 1.
  EXPECT_EQ(world.count(world.server(), "select count(*) from Child where 儿童内码 in ('S0','SN') and 选择=0"), 2);
  EXPECT_EQ(world.count(world.server(), "select count(*) from Child where 儿童内码='S1' and 选择=1"), 1);

  // X: the server row goes first, then the whole record; T and D: an update
  // first, the whole insert only when it touched nothing.
  auto& sent = run.serverStatements();
  auto del = sent.indexOf("delete from child where 儿童内码='X1'");
  ASSERT_TRUE(del);
  EXPECT_EQ(sent.indexOf("insert into child values('X1'"), *del + 1);
  // The regex's [\s\S]* spans the multi-line column list of the update statement.
  EXPECT_TRUE(sent.indexOf(StatementPattern::regex("^update child set [\\s\\S]* where 儿童内码='D1'$")));
  EXPECT_EQ(sent.matching("insert into child values('T1'").size(), 0u);
  EXPECT_EQ(sent.matching("insert into child values('T2'").size(), 1u);
  // D0 (flag "0") is no pending case: it is neither counted nor sent.
  EXPECT_EQ(world.serverDepartment()["传输情况"], "11/11");
}

// The server is typed as SQL Server is: '' in a date, number or bit column is
// refused (or read as 1900-01-01), so a case with a missing one would fail on
// every upload and never leave pending. Missing values travel as NULL; an
// empty text stays an empty text.
TEST(DirectUpload, MissingDatesNumbersAndBitsReachTheTypedServerAsNull) {
  UploadWorld world;
  auto blanked = [&](const std::string& id, const std::string& letter) {
    auto c = world.makeCase(id, letter, "1");
    c["出生日期"] = db::Value();
    c["出生体重"] = db::Value();
    c["定制时间"] = db::Value("");  // an untyped host column may hold '' where a date belongs
    c["选择"] = db::Value();
    c["备注"] = db::Value("");
    // Index 4 is taken to be the 剂次 column of the generated child_jj rows.
    for (auto& jj : c.childJJ) jj[4] = db::Value();  // 剂次
    return c;
  };
  auto x = blanked("NX", "X");
  auto known = blanked("NT", "T");
  // NT's server copy holds real values, so the update must overwrite them with NULL, and a NULL on
  // the server must take a value.
  auto onServer = known;
  onServer["出生日期"] = db::Value("2020-01-02 00:00:00.000");
  onServer["出生体重"] = db::Value("3.4");
  onServer["定制时间"] = db::Value();
  world.addServer(onServer);
  auto fresh = blanked("NN", "T");
  for (auto* c : {&x, &known, &fresh}) world.addLocal(*c);

  UploadRun run(world);
  run.upload();

  EXPECT_TRUE(world.uploadErrorLogLines().empty());
  for (const char* id : {"NX", "NT", "NN"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ((*world.localCase(id))["数据状态"], "F");
    const std::string where = std::string(" where 儿童内码='") + id + "'";
    EXPECT_EQ(world.count(world.server(), "select count(*) from Child" + where +
                                              " and 出生日期 is null and 出生体重 is null and 定制时间 is null"
                                              " and 选择=0 and 备注=''"),
              1);
    // Every child_jj row of the case reached the server with 剂次 NULL, as many as are stored
    // locally.
    EXPECT_EQ(world.count(world.server(), "select count(*) from child_jj" + where + " and 剂次 is null"),
              world.count(world.local(), "select count(*) from child_jj" + where));
  }
}

TEST(DirectUpload, RefusedCasesAreRecordedSkippedAndSentAgainNextTime) {
  UploadWorld world;
  const auto ids = world.addPendingCases(120);
  // addPendingCases gives index 4 the flag "0" and index 5 the flag "1".
  const std::string refusedT = ids[4];   // letter T
  const std::string refusedD = ids[5];   // letter D, flag 1
  ASSERT_FALSE(std::filesystem::exists(world.dir() / "txt"));
  {
    UploadRun run(world);
    const auto syntax = errors::syntaxError("child");
    run.serverFaults().failFrom(caseStatements(refusedT), 1, {syntax});
    // Fails with a bare message and no error list, producing the shorter form A detail line below.
    run.serverFaults().failFrom(caseStatements(refusedD), 1, {}, "provider raised without a list");
    run.upload();

    Row department = world.serverDepartment();
    // 120 pending cases, 118 sent, and the unit status is left at F because not every case went
    // through.
    EXPECT_EQ(department["传输情况"], "120/118");
    EXPECT_EQ(department["状态"], "F");
    EXPECT_TRUE(run.window().stepFailed());

    auto t = *world.localCase(refusedT);
    auto d = *world.localCase(refusedD);
    EXPECT_EQ(t["数据状态"] + t["上传标志"], "T0");
    // The refused deletion is not retired with "9": it must still reach the server.
    EXPECT_EQ(d["数据状态"] + d["上传标志"], "D1");
    // 40 of the 120 cases are deletions (every third index), and all but the refused one are
    // retired.
    EXPECT_EQ(world.count(world.local(), "select count(*) from Child where 数据状态='D' and 上传标志='9'"), 40 - 1);

    // 23 blanks match the width of the stamp, so detail lines align under the entry lines.
    const std::string blanks(23, ' ');
    auto entry = [&](const Row& c) {
      return std::string(kUploadStamp) + "    " + text::PadRight(c.at("儿童编码"), " ", 18) + "    " +
             text::PadRight(c.at("儿童姓名"), " ", 10) + "    " + c.at("出生日期");
    };
    const std::string formB = blanks + "    SERVER SQLState:" + syntax.sqlState + " 错误描述:" + syntax.description +
                              " NativeError:" + std::to_string(syntax.nativeError);
    const std::string formA = blanks + "    SERVER  错误描述:provider raised without a list";
    EXPECT_EQ(world.uploadErrorLogLines(), (std::vector<std::string>{entry(t), formB, entry(d), formA}));

    const std::string pointer = "    详细出错原因请查看" + world.dir().string() + "/txt/pyxscxzlog.txt";
    const auto& log = run.view().log();
    EXPECT_TRUE(contains(log, "  当前儿童编码:" + t["儿童编码"] + "出生日期:" + t["出生日期"] + "上传出错"));
    // The message log points to the error file once per refused case, but the transfer log does so
    // only for the case with the server's diagnosis.
    EXPECT_EQ(std::count(log.begin(), log.end(), pointer), 2);
    // The pointer goes to the transfer log only with the server's own diagnosis (form B).
    const auto transfer = world.transferLogLines();
    EXPECT_EQ(std::count(transfer.begin(), transfer.end(), pointer), 1);
    EXPECT_TRUE(contains(transfer, formA));
  }
  {
    UploadRun again(world);
    again.upload();
    // Only the two refused cases were still pending, so the second run counts 2/2.
    EXPECT_EQ(world.serverDepartment()["传输情况"], "2/2");
    EXPECT_EQ(world.serverDepartment()["状态"], "T");
    auto t = *world.localCase(refusedT);
    auto d = *world.localCase(refusedD);
    EXPECT_EQ(t["数据状态"] + t["上传标志"], "F1");
    EXPECT_EQ(d["数据状态"] + d["上传标志"], "D9");
    // The server had no row for it: it arrives whole, in step.
    EXPECT_EQ((*world.serverCase(refusedD))["数据状态"], "F");
  }
}

TEST(DirectUpload, UnwritableErrorLogIsSaidOnceAndTheUploadGoesOn) {
  UploadWorld world;
  const auto ids = world.addPendingCases(9);
  // A plain file named txt prevents the error folder from being created.
  std::ofstream(world.dir() / "txt") << "a file where the folder should be";
  UploadRun run(world);
  for (int i : {1, 4, 7}) run.serverFaults().failFrom(caseStatements(ids[i]), 1, {errors::syntaxError("child")});
  run.upload();
  const auto& log = run.view().log();
  // Three refusals, but the warning about the unsaved error record appears only once, and the
  // remaining cases are still uploaded.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("出错记录未能保存,继续上传.") != std::string::npos; }),
            1);
  EXPECT_EQ(world.serverDepartment()["传输情况"], "9/6");
  EXPECT_TRUE(log.back().ends_with("  6条数据上传成功！"));
}

// The production step list dispatches to the same direct upload the tests call.
TEST(DirectUpload, TheRunsProductionStepIsTheDirectUpload) {
  UploadWorld world;
  world.addPendingCases(3);
  UploadRun run(world);
  transfer::makeProductionSteps(run.window())->DirectUpload();
  EXPECT_EQ(world.serverDepartment()["传输情况"], "3/3");
}

TEST(DirectUpload, StoppingErrorsLeaveWhatWasSentAndTheRestPending) {
  struct Case {
    const char* name;
    int stopAt;  // index of the case whose statement fails
    const char* statement;
    db::ErrorRecord error;
    const char* line;
  };
  const Case cases[] = {
      {"lost link on a write", 13, "update child set", errors::linkFailure(), "  无法连接服务器,退出上传,出错描述:"},
      {"column mismatch on an insert", 12, "insert into child values", errors::columnMismatch(),
       "  服务器与本地的数据库字段不一致,出错描述:"},
      {"missing table on a delete", 12, "delete from child", errors::missingTable("child"),
       "  服务器不存在Child表,退出上传,出错描述:"},
  };
  // A fresh world per case. MaxCount 10 puts indexes 12 and 13 in the second batch, so some cases
  // have already been written before the stop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadWorld world;
    const auto ids = world.addPendingCases(30);
    UploadRun run(world, 10);
    const auto target =
        StatementPattern::regex(std::string("^") + c.statement + "[\\s\\S]*'" + ids[c.stopAt] + "'");
    // Connection-class states (08…) drop the line; any other state only fails that one statement.
    if (c.error.sqlState.rfind("08", 0) == 0)
      run.serverFaults().loseConnectionAt(target, 1, {c.error});
    else
      run.serverFaults().failNth(target, 1, {c.error});
    run.upload();
    ASSERT_EQ(run.serverFaults().faultsInjected(), 1);

    const std::string line = c.line + c.error.description;
    EXPECT_TRUE(run.view().log().back().ends_with(line)) << run.view().log().back();
    EXPECT_TRUE(world.transferLogLines().back().ends_with(line));
    for (int i = 0; i < 30; ++i) {
      auto local = *world.localCase(ids[i]);
      const bool sent = i < c.stopAt;
      const std::string letter = i % 3 == 0 ? "X" : i % 3 == 1 ? "T" : "D";
      // Sent X and T cases become F, sent D cases keep D, and none gets flag 9, because retirement
      // only happens in the final bookkeeping the stop skips.
      EXPECT_EQ(local["数据状态"], sent && letter != "D" ? "F" : letter) << i;
      EXPECT_NE(local["上传标志"], "9") << i;
    }
    Row department = world.serverDepartment();
    // A bare total with status F is the opened state the upload sets before writing cases.
    EXPECT_EQ(department["传输情况"], "30");
    EXPECT_EQ(department["状态"], "F");
    EXPECT_EQ(world.localDateFlag("KvSvr_30")["发生日期"], "2024-05-01");
    EXPECT_FALSE(contains(run.view().log(), "条数据上传成功"));
    EXPECT_EQ(run.view().countTip(), "");
    EXPECT_TRUE(run.window().stepFailed());
  }
}

TEST(DirectUpload, ElsewhereCaseTakesTheServersDetailsBeforeItIsSent) {
  UploadWorld world;
  auto elsewhere = [&](const std::string& id, const std::string& area) {
    auto c = world.makeCase(id, "T", "0");
    c["异地接种"] = db::Value("1");
    c["免疫卡属性"] = db::Value("I");
    c["儿童区域划分"] = db::Value(area);
    c["接种疫苗"] = db::Value("A1B2C3D4");
    c["免费疫苗"] = db::Value("0000");
    // Locally four dose lines with codes A1 B2 C3 D4; the server copy has three lines with X9 Y8
    // B2.
    c["疫苗批号"] = db::Value("l1\r\nl2\r\nl3\r\nl4\r\n");
    c["接种医师"] = db::Value("d1\r\nd2\r\nd3\r\nd4\r\n");
    c["接种位置"] = db::Value("s1\r\ns2\r\ns3\r\ns4\r\n");
    c["登记医生"] = db::Value("r1\r\nr2\r\nr3\r\nr4\r\n");
    c["户口地址"] = db::Value("本地地址");
    c["现位置"] = db::Value("3201020100");
    c["原位置"] = db::Value("3201020100");
    world.addLocal(c);
    c["接种疫苗"] = db::Value("X9Y8B2");
    c["免费疫苗"] = db::Value("011");
    c["疫苗批号"] = db::Value("S1\r\nS2\r\nS3\r\n");
    c["接种医师"] = db::Value("D1\r\nD2\r\nD3\r\n");
    c["接种位置"] = db::Value("P1\r\nP2\r\nP3\r\n");
    c["登记医生"] = db::Value("R1\r\nR2\r\nR3\r\n");
    c["户口地址"] = db::Value("服务器'地址");
    c["母亲姓名"] = db::Value();
    c["现位置"] = db::Value("3201030100");
    c["原位置"] = db::Value("3201030100");
    world.addServer(c);
  };
  elsewhere("E998", "998");
  elsewhere("E000", "");
  auto noServerCopy = world.makeCase("E404", "T", "0");
  noServerCopy["异地接种"] = db::Value("1");
  noServerCopy["免疫卡属性"] = db::Value("I");
  world.addLocal(noServerCopy);

  UploadRun run(world);
  run.upload();

  for (const char* id : {"E998", "E000"}) {
    SCOPED_TRACE(id);
    Row local = *world.localCase(id);
    // The shared code B2 is second locally and third on the server, so the server's third line S3
    // replaces the second local line. Its free flag '1' turns 0000 into 0100, while the local code
    // list stays as it was.
    EXPECT_EQ(local["疫苗批号"], "l1\r\nS3\r\nl3\r\nl4\r\n");
    EXPECT_EQ(local["接种医师"], "d1\r\nD3\r\nd3\r\nd4\r\n");
    EXPECT_EQ(local["接种位置"], "s1\r\nP3\r\ns3\r\ns4\r\n");
    EXPECT_EQ(local["登记医生"], "r1\r\nR3\r\nr3\r\nr4\r\n");
    EXPECT_EQ(local["免费疫苗"], "0100");
    EXPECT_EQ(local["接种疫苗"], "A1B2C3D4");
    EXPECT_EQ(local["户口地址"], "服务器'地址");
    // The server's NULL mother name reads back as empty once merged.
    EXPECT_EQ(local["母亲姓名"], "");
    // With area "998" the server's positions are taken; with an empty area the local ones stay.
    const std::string location = std::string(id) == "E998" ? "3201030100" : "3201020100";
    EXPECT_EQ(local["现位置"], location);
    EXPECT_EQ(local["原位置"], location);
    EXPECT_EQ(local["数据状态"] + local["上传标志"], "F1");
    // What went to the server is the merged record.
    Row server = *world.serverCase(id);
    EXPECT_EQ(server["疫苗批号"], local["疫苗批号"]);
    EXPECT_EQ(server["接种疫苗"], "A1B2C3D4");
    EXPECT_EQ(server["户口地址"], "服务器'地址");
  }
  Row unmerged = *world.localCase("E404");
  // With no server copy to merge, the elsewhere case keeps its own details and is still sent.
  EXPECT_EQ(unmerged["户口地址"], noServerCopy.text("户口地址"));
  EXPECT_EQ(unmerged["数据状态"], "F");
}

TEST(DirectUpload, ChildJJRowsOfASentCaseReplaceTheServersOnes) {
  UploadWorld world;
  auto withRows = world.makeCase("J1", "T", "1");
  withRows.childJJ = {world.childJJRow("J1", 1), world.childJJRow("J1", 2)};
  auto stale = withRows;
  stale.childJJ = {world.childJJRow("J1", 7), world.childJJRow("J1", 8), world.childJJRow("J1", 9)};
  world.addServer(stale);
  world.addLocal(withRows);
  auto without = world.makeCase("J2", "T", "1");
  auto serverOnly = without;
  without.childJJ.clear();
  serverOnly.childJJ = {world.childJJRow("J2", 5)};
  world.addServer(serverOnly);
  world.addLocal(without);

  UploadRun run(world);
  run.upload();
  // The server's three stale rows for J1 are replaced by the two local ones, so both sides end
  // with the same rows.
  EXPECT_EQ(world.count(world.server(), "select count(*) from child_jj where 儿童内码='J1'"), 2);
  EXPECT_EQ(world.count(world.local(), "select count(*) from child_jj where 儿童内码='J1'"), 2);
  EXPECT_EQ(world.childJJRows(world.server(), "J1"), world.childJJRows(world.local(), "J1"));
  // A case without local rows leaves the server's rows alone.
  EXPECT_EQ(world.childJJRows(world.server(), "J2").size(), 1u);
  EXPECT_EQ(run.serverStatements().matching("delete from child_jj where 儿童内码 = 'J2'").size(), 0u);
}

TEST(DirectUpload, CaseWhoseChildJJRowsWereRefusedStaysPendingAndIsSentAgain) {
  UploadWorld world;
  auto c = world.makeCase("J1", "T", "1");
  c.childJJ = {world.childJJRow("J1", 1), world.childJJRow("J1", 2)};
  world.addLocal(c);
  {
    UploadRun run(world);
    // Fails the first child_jj insert; the case write itself succeeded, but the case still counts
    // as refused.
    run.serverFaults().failNth("INSERT INTO \"child_jj\"", 1, {errors::syntaxError("child_jj")});
    run.upload();
    ASSERT_EQ(run.serverFaults().faultsInjected(), 1);
    EXPECT_EQ((*world.localCase("J1"))["数据状态"], "T");
    EXPECT_EQ(world.serverDepartment()["传输情况"], "1/0");
    // One entry line and one detail line for the refused case.
    EXPECT_EQ(world.uploadErrorLogLines().size(), 2u);
  }
  UploadRun again(world);
  again.upload();
  EXPECT_EQ((*world.localCase("J1"))["数据状态"], "F");
  EXPECT_EQ(world.childJJRows(world.server(), "J1"), world.childJJRows(world.local(), "J1"));
}

TEST(DirectUpload, ShortUnitCodeWritesNothingAtAll) {
  UploadWorld world;
  world.addPendingCases(5);
  // A seven-character code fails the length check. Events are cleared after construction, so only
  // what the upload itself emits is checked.
  UploadRun run(world, 1000, "3201020");
  run.view().clearEvents();
  run.upload();
  EXPECT_TRUE(run.localStatements().statements().empty());
  EXPECT_TRUE(run.serverStatements().statements().empty());
  EXPECT_TRUE(run.view().events().empty());
  EXPECT_TRUE(run.host().kindsAsked.empty());
  // Not even the transfer log is created.
  EXPECT_FALSE(std::filesystem::exists(world.dir() / "LogDataTrans.log"));
}

TEST(DirectUpload, NothingToUploadStampsTheLevelsAndLeavesDepartmentAlone) {
  UploadWorld world;
  world.addLocal(world.makeCase("F1", "F", "1"));
  UploadRun run(world);
  run.upload();
  EXPECT_TRUE(run.serverStatements().statements().empty());
  EXPECT_EQ(run.view().log().back(), "没有需要上传的数据!");
  const auto transfer = world.transferLogLines();
  ASSERT_EQ(transfer.size(), 1u);
  EXPECT_TRUE(transfer[0].ends_with(" 没有需要上传的数据."));
  // Even with nothing to send, the level flag takes the server time, while the unit's Department
  // row keeps its seeded 7/7.
  EXPECT_EQ(world.localDateFlag("KvSvr_30")["发生时间"], "10:15:30.250");
  EXPECT_EQ(world.serverDepartment()["传输情况"], "7/7");
}

// Stops that come from outside a case's own write: every case not yet sent
// keeps its letter, the unit's status stays opened ("F" and the bare total),
// and nothing claims success.
TEST(DirectUpload, ServerFailuresAroundTheCaseWritesStopTheUploadWithNothingLost) {
  struct Case {
    const char* name;
    std::function<void(UploadWorld&, UploadRun&, const std::vector<std::string>&)> arrange;
    Redial redial;
    std::vector<std::string> lines;  // in the message log, in this order, after the count line
    // sent counts cases 0 to sent-1; those X and T cases become F before the stop.
    std::size_t sent;                 // cases of the six written and marked before the stop
    // Compared as transfer state plus status: 7/7T means Department was never opened, 6F means it
    // was opened and then stopped.
    const char* department;          // 传输情况 and 状态 afterwards
  };
  const std::string lostLine = "  无法连接服务器,退出上传,出错描述:" + errors::linkFailure().description;
  const Case cases[] = {
      {"unit's transfer status cannot be opened",
       [](UploadWorld&, UploadRun& run, const std::vector<std::string>&) {
         run.serverFaults().failNth("Update Department set 对接时间", 1, {errors::syntaxError("Department")});
       },
       Redial::Reaches, {"  上传数据到服务器出错,退出上传."}, 0, "7/7T"},
      {"server kind cannot be resolved: a server that cannot be reached",
       [](UploadWorld&, UploadRun& run, const std::vector<std::string>&) { run.host().kindsUnresolved = true; },
       Redial::Reaches, {"  上传数据到服务器出错,退出上传."}, 0, "7/7T"},
      {"elsewhere merge cannot read the server copy",
       [](UploadWorld& world, UploadRun& run, const std::vector<std::string>& ids) {
         // Flag "0" with the elsewhere settings makes case 1 need a merge, and the failing server
         // read then stops the upload at that case.
         world.local().execute("update Child set 异地接种='1', 免疫卡属性='I', 上传标志='0' where 儿童内码='" + ids[1] + "'");
         run.serverFaults().failNth("select * from child where 儿童内码 = '" + ids[1] + "'", 1,
                                    {errors::syntaxError("child")});
       },
       Redial::Reaches, {}, 1, "6F"},
      // The line drops under the child_jj copy and stays down: the copy says
      // so, and the next case stops on the dead line.
      {"line lost in the child_jj copy and staying down",
       [](UploadWorld& world, UploadRun& run, const std::vector<std::string>& ids) {
         // Gives case 3 a local child_jj row; without one the copy sends no delete for the case,
         // and the fault would never fire.
         db::insertRow(world.local(), "child_jj", world.childJJRow(ids[3], 7));
         run.serverFaults().loseConnectionAt("delete from child_jj where 儿童内码 = '" + ids[3] + "'", 1);
       },
       Redial::Fails, {lostLine, "  无法连接服务器,退出上传,出错描述:"}, 3, "6F"},
      {"local child_jj rows cannot be read: the local line is lost",
       [](UploadWorld&, UploadRun& run, const std::vector<std::string>& ids) {
         run.localFaults().loseConnectionAt("select * from child_jj where 儿童内码 = '" + ids[1] + "'", 1);
       },
       Redial::Reaches, {"  无法连接本地数据库,退出上传,出错描述:" + errors::linkFailure().description}, 1, "6F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadWorld world;
    const auto ids = world.addPendingCases(6);
    // Redial::Fails makes the reconnect after the dropped line fail as well, so the following case
    // meets a dead connection.
    UploadRun run(world, 1000, kUnitCode, c.redial);
    c.arrange(world, run, ids);
    run.upload();

    const auto& log = run.view().log();
    auto at = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.ends_with("条数据需要上传。"); });
    ASSERT_NE(at, log.end());
    for (const std::string& line : c.lines) {
      // Each expected line is searched from the previous match onward, which enforces their order
      // after the count line.
      at = std::find_if(at, log.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; });
      ASSERT_NE(at, log.end()) << line;
    }
    EXPECT_FALSE(contains(log, "条数据上传成功"));
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::string letter = i % 3 == 0 ? "X" : i % 3 == 1 ? "T" : "D";
      EXPECT_EQ((*world.localCase(ids[i]))["数据状态"], i < c.sent && letter != "D" ? "F" : letter) << i;
    }
    EXPECT_EQ(world.count(world.local(), "select count(*) from Child where 上传标志='9'"), 0);
    EXPECT_EQ(world.serverDepartment()["传输情况"] + world.serverDepartment()["状态"], c.department);
    EXPECT_TRUE(run.window().stepFailed());
  }
}

// A write whose fallback insert reports no row (a trigger or a provider that
// counts nothing) is no upload: the case stays pending and is not counted.
TEST(DirectUpload, FallbackInsertThatTouchesNoRowLeavesTheCasePending) {
  UploadWorld world;
  auto fresh = world.makeCase("T9", "T", "0");
  auto other = world.makeCase("T8", "T", "0");
  world.addLocal(fresh);
  world.addLocal(other);
  UploadRun run(world);
  // Only the first matching insert reports zero rows; T8's insert is untouched and it uploads
  // normally.
  run.serverFaults().overrideAffectedRows("insert into child values('T9'", 1, 0);
  run.upload();
  ASSERT_EQ(run.serverFaults().faultsInjected(), 1);
  EXPECT_EQ((*world.localCase("T9"))["数据状态"], "T");
  EXPECT_EQ((*world.localCase("T8"))["数据状态"], "F");
  EXPECT_EQ(world.serverDepartment()["传输情况"], "2/1");
  EXPECT_EQ(world.serverDepartment()["状态"], "F");
}

TEST(DirectUpload, LocalFailuresEndTheUploadWithTheirLines) {
  struct Case {
    const char* name;
    const char* statement;
    const char* memoLast;      // the message log's last line ends with this
    const char* transferLast;  // and the transfer log's
  };
  // Each case fails the first local statement of that kind. For the mark case the transfer log's
  // last line stays the count line; only the message log gets the error.
  const Case cases[] = {
      {"ChildDown flag", "Update Rqbz set", " 查询本地数据库出错, 退出数据上传.", " 查询本地数据库出错, 退出数据上传."},
      {"count", "select count(儿童内码)", "  打开本地数据库出错,退出上传下载!", " 打开本地数据库出错, 退出数据上传."},
      {"batch", "select top", "  打开本地数据库出错,退出上传下载!", "  打开本地数据库出错,退出上传下载!"},
      {"mark", "update Child set 上传标志='1'", "  更新本地数据出错或网络中断,退出上传.", "  共有 3条数据需要上传。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadWorld world;
    world.addPendingCases(3);
    UploadRun run(world);
    run.localFaults().failNth(c.statement, 1, {errors::syntaxError("x")});
    run.upload();
    EXPECT_TRUE(run.view().log().back().ends_with(c.memoLast)) << run.view().log().back();
    const auto transfer = world.transferLogLines();
    ASSERT_FALSE(transfer.empty());
    EXPECT_TRUE(transfer.back().ends_with(c.transferLast)) << transfer.back();
    EXPECT_TRUE(run.window().stepFailed());
    // No failure path retires any deletion with flag 9.
    EXPECT_EQ(world.count(world.local(), "select count(*) from Child where 上传标志='9'"), 0);
  }
}

}  // namespace
}  // namespace casesync::upload::tests
