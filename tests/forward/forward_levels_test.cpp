// Multi-level forwarding on real SQLite databases: which levels get which
// cases, what a level's time becomes, and how each failure leaves the levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "db/RowEditor.h"
#include "forward/ForwardWorld.h"
#include "support/ServerErrors.h"
#include "upload/CaseRecord.h"

namespace casesync::upload::forwardtests {
namespace {

using testsupport::FaultyConnection;
namespace serverErrors = testsupport::serverErrors;

// 15:00:05, while a level's new time keeps only the minute and is stored as "15:00".
constexpr text::LocalDateTime kNow{2024, 6, 3, 15, 0, 5, 0};
constexpr const char* kChanged = "2024-06-03 14:45:00.000";  // after the levels' 14:30
constexpr const char* kUnchanged = "2024-06-03 14:10:00.000";

// Three cases changed since the levels' last forward at 14:30, one before it.
class Forwarding : public ::testing::Test {
 protected:
  // Three cases after the levels' time and one before, so a count of 3 on a level shows the filter
  // worked.
  void addCases() {
    for (const char* id : {"1001", "1002", "1003"}) world.addLocal(world.makeCase(id, kChanged));
    world.addLocal(world.makeCase("0999", kUnchanged));
  }
  std::int64_t casesOn(const std::string& key) { return world.count(world.level(key), "SELECT COUNT(*) FROM Child"); }
  bool hasCase(const std::string& key, const std::string& id) { return world.caseOn(world.level(key), id).has_value(); }

  ForwardWorld world;
};

TEST_F(Forwarding, EveryForwardLevelGetsTheChangedCasesAndANewTime) {
  world.addLevel("KvSvr_10", "010", "2024-06-03", "14:30");
  world.addLevel("KvSvr_20", "010", "2024-06-03", "14:30");
  // KvSvr_30 differs by its description 110 and a time with seconds; it appears in the label yet
  // stays empty and its connection is never asked for.
  world.addLevel("KvSvr_30", "110", "2024-06-03", "14:30:00.000");
  addCases();

  ForwardRun run(world, kNow);
  run.forward();

  for (const char* key : {"KvSvr_10", "KvSvr_20"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(casesOn(key), 3);
    EXPECT_FALSE(hasCase(key, "0999"));
    // The local record as it is, every value trimmed.
    const Row local = *world.caseOn(world.local(), "1002");
    const Row forwarded = *world.caseOn(world.level(key), "1002");
    for (const auto& [column, value] : local) {
      if (column == "选择") continue;
      // NULL compares as an empty string, and the local value is compared with its surrounding
      // blanks removed.
      EXPECT_EQ(forwarded.at(column).value_or(""), std::string(trimmed(value.value_or("")))) << column;
    }
    // kNow 15:00:05 becomes date 2024-06-03 and time 15:00.
    EXPECT_EQ(world.levelTimeOf(key), std::make_pair(std::string("2024-06-03"), std::string("15:00")));
  }
  // The upload's own level is listed but never forwarded to.
  EXPECT_EQ(casesOn("KvSvr_30"), 0);
  EXPECT_EQ(world.levelTimeOf("KvSvr_30").second, "14:30:00.000");
  EXPECT_EQ(run.host().kindsAsked, (std::vector<std::string>{"KvSvr_10", "KvSvr_20"}));

  const std::vector<std::string> province = {"",
                                             " 正在连接省服务器...",
                                             "",
                                             " 正在向省服务器上传数据,有3条记录",
                                             " 上传数据到省服务器结束.",
                                             " 正在更新上传信息。",
                                             " 更新上传信息完成。"};
  const std::vector<std::string> texts = run.texts();
  // Fourteen lines in all; only the first level's seven are compared here.
  ASSERT_EQ(texts.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7), province);
  // log()[1] is the connecting line; its stamp carries the clock's seconds, unlike the stored
  // level time.
  EXPECT_EQ(run.view().log()[1].substr(0, 19), "2024-06-03 15:00:05");

  const auto& events = run.view().events();
  // The label names all three listed levels, KvSvr_30 included, in the order 省,市,县.
  EXPECT_NE(std::find(events.begin(), events.end(), "label1:启用服务器列表:省,市,县"), events.end());
  EXPECT_FALSE(run.view().label1Visible());
  EXPECT_FALSE(run.view().progressVisible());
  // One progress event carries the case count, 3.
  EXPECT_NE(std::find(events.begin(), events.end(), "progress:3"), events.end());
  EXPECT_FALSE(run.window().stepFailed());
}

TEST_F(Forwarding, CaseChangedAfterTheStoredMinuteIsSentByTheNextRun) {
  // The stored texts as plain and as fixed-width columns hold them; a date
  // joined straight to its time would miss the 14:31 change in both.
  struct Stored {
    const char* name;
    std::string date, time;
  };
  for (const Stored& stored : {Stored{"plain", "2024-06-03", "14:30"},
                               Stored{"blank-padded", "2024-06-03          ", "14:30     "}}) {
    SCOPED_TRACE(stored.name);
    ForwardWorld world;
    world.addLevel("KvSvr_20", "010", stored.date, stored.time);
    // 14:29:59 falls before the stored 14:30 and is not sent; 14:31:00 falls after it.
    world.addLocal(world.makeCase("1001", "2024-06-03 14:29:59.000"));
    world.addLocal(world.makeCase("1002", "2024-06-03 14:31:00.000"));

    // Each ForwardRun is a temporary with its own window, so the two forwards share only the
    // databases.
    ForwardRun(world, {2024, 6, 3, 14, 40, 0, 0}).forward();
    EXPECT_FALSE(world.caseOn(world.level("KvSvr_20"), "1001").has_value());
    ASSERT_TRUE(world.caseOn(world.level("KvSvr_20"), "1002").has_value());
    EXPECT_EQ(world.levelTimeOf("KvSvr_20").second, "14:40");

    // Changed again in the minute of the forward, after its cases were read.
    world.local().execute("UPDATE Child SET 儿童姓名 = '李四', 修改日期 = '2024-06-03 14:40:30.000' WHERE 儿童内码 = '1002'");
    // 14:40:30 is later than the stored 14:40, so the run at 14:50 sends the new name.
    ForwardRun(world, {2024, 6, 3, 14, 50, 0, 0}).forward();
    EXPECT_EQ(*world.caseOn(world.level("KvSvr_20"), "1002")->at("儿童姓名"), "李四");
  }
}

TEST_F(Forwarding, CaseChangedWhileTheLevelIsSentIsSentByTheNextRun) {
  world.addLevel("KvSvr_20", "010", "2024-06-03", "14:30");
  addCases();

  ForwardRun run(world, kNow);
  bool changed = false;
  // The flag makes the hook act only on the first processMessages call.
  run.view().onProcessMessages = [&] {
    if (changed) return;
    changed = true;
    // Another workstation of the unit changes a case after this level's
    // cases were read, and the sending takes minutes.
    world.local().execute("UPDATE Child SET 儿童姓名 = '李四', 修改日期 = '2024-06-03 15:03:00.000' WHERE 儿童内码 = '1001'");
    run.clock().set({2024, 6, 3, 15, 7, 0, 0});
  };
  run.forward();
  EXPECT_EQ(world.levelTimeOf("KvSvr_20").second, "15:00") << "the time the cases were read, not the end";

  // The 15:03 change is after the stored 15:00, so the run at 15:10 sends it; had 15:07 been
  // stored, the change would be missed.
  ForwardRun(world, {2024, 6, 3, 15, 10, 0, 0}).forward();
  EXPECT_EQ(*world.caseOn(world.level("KvSvr_20"), "1001")->at("儿童姓名"), "李四");
}

TEST_F(Forwarding, LevelTimeAfterNowAsksOnceAndNoSkipsOnlyThatLevel) {
  // Each answer gets a fresh world, so the No run leaves nothing behind for the Yes run.
  for (const host::MessageAnswer answer : {host::MessageAnswer::No, host::MessageAnswer::Yes}) {
    SCOPED_TRACE(answer == host::MessageAnswer::No ? "No" : "Yes");
    ForwardWorld world;
    // KvSvr_10's time, 2024-06-04 09:00, is later than kNow; 1002, changed 2024-06-05 08:00, is
    // the only case after it.
    world.addLevel("KvSvr_10", "010", "2024-06-04", "09:00");
    world.addLevel("KvSvr_20", "010", "2024-06-03", "14:30");
    world.addLocal(world.makeCase("1001", kChanged));
    world.addLocal(world.makeCase("1002", "2024-06-05 08:00:00.000"));

    ForwardRun run(world, kNow);
    run.view().scriptAnswers({answer});
    run.forward();

    // One box over the whole run: only KvSvr_10 asks.
    ASSERT_EQ(run.view().boxes().size(), 1u);
    const host::MessageBoxRequest& box = run.view().boxes()[0];
    EXPECT_EQ(box.text,
              "您上次上传时间大于本次上传时间，是否继续，\r\n选择是，继续上传数据 选择否，退出上传。\r\n"
              "请到服务器配置中，修改相应服务器的上传时\r\n间后，再重新上传数据！");
    EXPECT_EQ(box.caption, "儿童个案上传下载");
    EXPECT_EQ(box.buttons, host::MessageButtons::YesNo);
    EXPECT_EQ(box.defaultAnswer, host::MessageAnswer::No);

    const std::int64_t province = world.count(world.level("KvSvr_10"), "SELECT COUNT(*) FROM Child");
    if (answer == host::MessageAnswer::No) {
      // No skips KvSvr_10 entirely and leaves its stored date and time as they were.
      EXPECT_EQ(province, 0);
      EXPECT_EQ(world.levelTimeOf("KvSvr_10"), std::make_pair(std::string("2024-06-04"), std::string("09:00")));
    } else {
      EXPECT_EQ(province, 1) << "only the case changed after the level's time";
      EXPECT_EQ(world.levelTimeOf("KvSvr_10").first, "2024-06-03");
    }
    // Whatever the answer, KvSvr_20 gets both cases, each changed after its 14:30.
    EXPECT_EQ(world.count(world.level("KvSvr_20"), "SELECT COUNT(*) FROM Child"), 2);
  }
}

TEST_F(Forwarding, LevelThatCannotConnectKeepsItsTimeWhileTheNextIsSent) {
  world.addLevel("KvSvr_10", "010", "2024-06-03", "14:30", /*reachable=*/false);
  world.addLevel("KvSvr_20", "010", "2024-06-03", "14:30");
  addCases();

  ForwardRun run(world, kNow);
  run.forward();

  const std::vector<std::string> texts = run.texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[1], " 正在连接省服务器...");
  // This error line starts with two blanks, one more than the others.
  EXPECT_EQ(texts[2], "  连接省服务器出错,上传退出");
  EXPECT_EQ(world.levelTimeOf("KvSvr_10").second, "14:30");
  // The next level is still sent and stamped 15:00, yet the step as a whole counts as failed.
  EXPECT_EQ(casesOn("KvSvr_20"), 3);
  EXPECT_EQ(world.levelTimeOf("KvSvr_20").second, "15:00");
  EXPECT_TRUE(run.window().stepFailed());
}

TEST_F(Forwarding, LevelFailureKeepsWhatWasSentAndTheTimeAndTheNextRunCompletesIt) {
  struct Case {
    const char* name;
    std::function<void(FaultyConnection&)> arm;
    const char* line;
    int sent;
  };
  // sent is what KvSvr_10 holds after the failing run: the two inserts before the third stay, and
  // a failed probe sends none.
  const std::vector<Case> cases = {
      {"the server refuses the third case",
       [](FaultyConnection& c) { c.failNth("INSERT INTO Child", 3, {serverErrors::duplicateKey("Child")}); },
       " 上传数据到省服务器出错,退出上传.", 2},
      {"the line drops at the third case",
       [](FaultyConnection& c) { c.loseConnectionAt("INSERT INTO Child", 3); }, " 上传数据到省服务器网络中断,退出上传.",
       2},
      {"the probe fails", [](FaultyConnection& c) { c.failNth("GETDATE()", 1, {serverErrors::linkFailure()}); },
       " 连接远程服务器出错,上传数据退出", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForwardWorld world;
    world.addLevel("KvSvr_10", "010", "2024-06-03", "14:30");
    world.addLevel("KvSvr_20", "010", "2024-06-03", "14:30");
    for (const char* id : {"1001", "1002", "1003", "1004"}) world.addLocal(world.makeCase(id, kChanged));
    // Faults go only on KvSvr_10; KvSvr_20 still receives all four cases.
    world.onLevelConnection("KvSvr_10", c.arm);

    ForwardRun failing(world, kNow);
    failing.forward();
    EXPECT_TRUE(failing.view().logContains(c.line)) << failing.view().logText();
    EXPECT_FALSE(failing.view().logContains("上传数据到省服务器结束."));
    EXPECT_EQ(world.count(world.level("KvSvr_10"), "SELECT COUNT(*) FROM Child"), c.sent);
    // The stored time is left at 14:30, so the next run selects all four cases again.
    EXPECT_EQ(world.levelTimeOf("KvSvr_10").second, "14:30");
    EXPECT_EQ(world.count(world.level("KvSvr_20"), "SELECT COUNT(*) FROM Child"), 4);
    EXPECT_TRUE(failing.window().stepFailed());

    // The cases already there come again as updates; nothing is lost or doubled.
    world.onLevelConnection("KvSvr_10", [](FaultyConnection&) {});
    ForwardRun(world, {2024, 6, 3, 15, 10, 0, 0}).forward();
    // Four rows whether two or none were there before, and the time becomes this run's 15:10.
    EXPECT_EQ(world.count(world.level("KvSvr_10"), "SELECT COUNT(*) FROM Child"), 4);
    EXPECT_EQ(world.levelTimeOf("KvSvr_10").second, "15:10");
  }
}

// The levels are typed as SQL Server is: '' in a date or number column would
// be refused (or read as 1900-01-01), so a missing one is inserted as NULL.
TEST_F(Forwarding, NullAndBlankValuesNeverOverwriteTheServerAndAreInsertedAsTheirTypeAllows) {
  world.addLevel("KvSvr_20", "010", "2024-06-03", "14:30");
  // On the level already, with a birth date the local copy has lost.
  fixtures::GeneratedCase known = world.makeCase("1001", kChanged);
  known["出生日期"] = "2019-05-01 00:00:00.000";
  known["备注"] = "复种";
  known["出生体重"] = "3.4";
  db::insertRow(world.level("KvSvr_20"), "Child", known.child);
  // The local copy loses its birth date, blanks its remark and gets a name with a quote and a
  // trailing blank.
  known["出生日期"] = nullptr;
  known["备注"] = "   ";
  known["儿童姓名"] = "欧'阳 ";
  world.addLocal(known);
  known["出生体重"] = nullptr;
  // fresh is not on the level, so it is inserted: NULL date and number stay NULL, a blank date
  // becomes NULL, and NULL or blank text becomes ''.
  fixtures::GeneratedCase fresh = world.makeCase("1002", kChanged);
  fresh["出生日期"] = nullptr;
  fresh["出生体重"] = nullptr;
  fresh["迁入日期"] = "  ";
  fresh["备注"] = nullptr;
  fresh["过敏史"] = " ";
  world.addLocal(fresh);

  ForwardRun(world, kNow).forward();

  const Row updated = *world.caseOn(world.level("KvSvr_20"), "1001");
  // NULL and blank local values leave the server's stored values as they were.
  EXPECT_EQ(updated.at("出生日期"), "2019-05-01 00:00:00.000");
  EXPECT_EQ(updated.at("备注"), "复种");
  // The trailing blank is trimmed and the quote reaches the server intact.
  EXPECT_EQ(updated.at("儿童姓名"), "欧'阳");
  EXPECT_EQ(updated.at("出生体重"), "3.4");
  const Row inserted = *world.caseOn(world.level("KvSvr_20"), "1002");
  EXPECT_EQ(inserted.at("出生日期"), std::nullopt);
  EXPECT_EQ(inserted.at("出生体重"), std::nullopt);
  EXPECT_EQ(inserted.at("迁入日期"), std::nullopt);
  EXPECT_EQ(inserted.at("备注"), "");
  EXPECT_EQ(inserted.at("过敏史"), "");
}

TEST_F(Forwarding, LevelWithoutANameIsCalledByItsKey) {
  // KvSvr_40 has no name in the label list, so the messages use the key and the list shows no
  // names.
  world.addLevel("KvSvr_40", "010", "2024-06-03", "14:30");
  addCases();

  ForwardRun run(world, kNow);
  run.forward();

  // No connecting line appears for this level, only two empty lines before the count.
  EXPECT_EQ(run.texts(), (std::vector<std::string>{"", "", " 正在向KvSvr_40上传数据,有3条记录",
                                                    " 上传数据到KvSvr_40结束.", " 正在更新上传信息。",
                                                    " 更新上传信息完成。"}));
  const auto& events = run.view().events();
  EXPECT_NE(std::find(events.begin(), events.end(), "label1:启用服务器列表"), events.end());
  EXPECT_EQ(world.levelTimeOf("KvSvr_40").second, "15:00");
}

TEST_F(Forwarding, NothingChangedKeepsTheLevelTime) {
  world.addLevel("KvSvr_20", "010", "2024-06-03", "14:30");
  // Only an unchanged case, so the selection finds nothing.
  world.addLocal(world.makeCase("0999", kUnchanged));

  ForwardRun run(world, kNow);
  run.forward();

  EXPECT_TRUE(run.view().logContains(" 没有数据需要向 市服务器上传退出..."));
  EXPECT_EQ(world.levelTimeOf("KvSvr_20").second, "14:30");
  EXPECT_FALSE(run.window().stepFailed());
}

TEST_F(Forwarding, LocalFailures) {
  struct Case {
    const char* name;
    std::function<void(FaultyConnection&)> arm;
    const char* line;
    int cityCases;  // what the second level got
    const char* provinceTime;  // the statement of the row-count fault does run
  };
  const std::vector<Case> cases = {
      {"the server rows cannot be read: nothing is forwarded",
       [](FaultyConnection& c) { c.failNth("FROM rqbz", 1, {serverErrors::missingTable("rqbz")}); },
       " 查询本地数据库失败，请重新上传。", 0, "14:30"},
      {"the cases cannot be selected: the forwarding ends",
       [](FaultyConnection& c) { c.failNth("FROM Child", 1, {serverErrors::missingTable("Child")}); },
       " 查询本地数据库失败，请重新上传。", 0, "14:30"},
      {"the new time reaches no row: the next level goes on",
       [](FaultyConnection& c) { c.overrideAffectedRows("UPDATE rqbz", 1, 0); }, " 更新上传信息出错，请重新上传。", 3,
       "15:00"},
      {"the new time cannot be written: the next level goes on",
       [](FaultyConnection& c) { c.failNth("UPDATE rqbz", 1, {serverErrors::syntaxError("rqbz")}); },
       " 查询本地数据库失败，请重新上传。", 3, "14:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForwardWorld world;
    world.addLevel("KvSvr_10", "010", "2024-06-03", "14:30");
    world.addLevel("KvSvr_20", "010", "2024-06-03", "14:30");
    for (const char* id : {"1001", "1002", "1003"}) world.addLocal(world.makeCase(id, kChanged));

    ForwardRun run(world, kNow);
    // Faults are armed on the local connection after the window is built and before forward, so
    // they hit the forwarding's first matching statement.
    c.arm(run.localFaults());
    run.forward();

    EXPECT_TRUE(run.view().logContains(c.line)) << run.view().logText();
    // A failed read of rqbz or Child stops every level; a failed or unconfirmed update of
    // KvSvr_10's time still lets KvSvr_20 get its three cases.
    EXPECT_EQ(world.count(world.level("KvSvr_20"), "SELECT COUNT(*) FROM Child"), c.cityCases);
    EXPECT_EQ(world.levelTimeOf("KvSvr_10").second, c.provinceTime);
    EXPECT_TRUE(run.window().stepFailed());
    // In every case the label is hidden again after the failure.
    EXPECT_FALSE(run.view().label1Visible());
  }
}

}  // namespace
}  // namespace casesync::upload::forwardtests
