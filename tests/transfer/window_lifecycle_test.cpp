// The case transfer window from creation to destruction: the notice, the
// server list, the pre-flight check, CLIentlog, the unit code, the last
// download time and the error hook.
#include <gtest/gtest.h>

#include "fixtures/TableRows.h"
#include "transfer/WindowFixture.h"

namespace casesync::testing {
namespace {

using testsupport::RecordingView;

// AutoRun=1 with AutoRunInfo sets the notice shown on opening in place of the server list.
constexpr std::string_view kNoticeIni =
    "[Setting]\r\nAutoRun=1\r\nAutoRunInfo=请先备份数据库\r\n"
    "[KvSQLData]\r\nInitial Catalog=kvlocal\r\n[KvUp]\r\nInitial Catalog=kvserver\r\n";

// Adds a date-flag row whose key names a server level and whose description decides whether it is
// listed; the date and time are fixed.
void addLevel(WindowFixture& f, const std::string& key, const std::string& description) {
  fixtures::insertDateFlag(*f.local, {key, description, "2024-05-01", "08:00", ""});
}

TEST(WindowLifecycle, NoticeIsShownInRedInsteadOfTheServerListAndIsShownOnlyOnce) {
  WindowFixture f("32010201", kNoticeIni);
  f.addConformingData();
  addLevel(f, "KvSvr_30", "010");
  {
    auto window = f.showWindow();
    EXPECT_EQ(f.view.label1(), "请先备份数据库");
    EXPECT_TRUE(f.view.label1Visible());
    EXPECT_EQ(f.view.label1Colour(), transfer::LabelColour::Red);
    // The pre-flight check timer is armed even though the label shows the notice.
    ASSERT_TRUE(window->timerArmed());

    // The check passes on conforming data: the timer is switched off, the window stays open and no
    // box appears.
    window->dispatch([&] { window->Timer1Timer(); });
    EXPECT_FALSE(f.view.timerEnabled());
    EXPECT_FALSE(f.view.closed());
    EXPECT_TRUE(f.view.boxes().empty());
  }
  // Read after the block has destroyed the window: AutoRun is now 0 and the notice text is gone
  // from the file.
  const std::string ini = f.readIni();
  EXPECT_NE(ini.find("AutoRun=0"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("请先备份数据库"), std::string::npos) << ini;

  // The next opening has no notice: the server list is back.
  auto again = f.showWindow();
  // KvSvr_30 described 010 is listed, giving the server list caption.
  EXPECT_EQ(f.view.label1(), "启用服务器列表:县");
}

// A level described 000 lists nothing, so the label stays hidden, no check is armed and Connect
// remains usable.
TEST(WindowLifecycle, WithoutNoticeOrEnabledLevelsTheLabelStaysHiddenAndNoCheckRuns) {
  WindowFixture f;
  addLevel(f, "KvSvr_20", "000");  // listed only when 010 or 110
  auto window = f.showWindow();
  EXPECT_FALSE(f.view.label1Visible());
  EXPECT_FALSE(window->timerArmed());
  EXPECT_FALSE(f.view.timerEnabled());
  EXPECT_TRUE(window->connectAvailable());
}

TEST(WindowLifecycle, ServerListCaptionNamesEachLevelAndDropsTheLastCharacter) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string caption;
  };
  // Each listed level adds its name followed by a separator, and the last character is cut: four
  // listed levels give four names with no trailing comma, and KvSvr_40 adds no name.
  const std::vector<Case> cases = {
      {{{"KvSvr_00", "010"}, {"KvSvr_10", "110"}, {"KvSvr_20", "010"}, {"KvSvr_30", "110"}},
       "启用服务器列表:国家,省,市,县"},
      {{{"KvSvr_30", "110"}, {"KvSvr_40", "010"}}, "启用服务器列表:县"},
      // No row names a level: the colon is the last character and goes.
      {{{"KvSvr_40", "010"}}, "启用服务器列表"},
  };
  for (const Case& c : cases) {
    WindowFixture f;
    f.addConformingData();
    for (const auto& [key, description] : c.rows) addLevel(f, key, description);
    auto window = f.showWindow();
    EXPECT_EQ(f.view.label1(), c.caption);
    EXPECT_TRUE(f.view.label1Visible());
    // Any caption shown, even one without names, arms the check.
    EXPECT_TRUE(window->timerArmed());
  }
}

TEST(WindowLifecycle, FailedPreflightCheckShowsItsMessageAndClosesTheWindow) {
  struct Case {
    const char* name;
    std::function<void(WindowFixture&)> spoil;
    std::string message;
  };
  // Each case breaks one rule of the check on otherwise conforming data.
  const std::vector<Case> cases = {
      {"vaccine row missing", [](WindowFixture& f) { f.exec("delete from YMGL where 疫苗编码='W'"); },
       "疫苗不规范,请首先将疫苗规范化"},
      {"vaccine row twice", [](WindowFixture& f) { f.exec("insert into YMGL(疫苗编码,疫苗别名) values('!','霍乱')"); },
       "疫苗不规范,请首先将疫苗规范化"},
      {"17-character child code",
       [](WindowFixture& f) {
         // A code of 17 characters, one short of the 18 the check requires.
         f.exec("insert into child(儿童内码, 儿童编码) values('2', '32010220190101001')");
       },
       "儿童编码必须是18位,请首先执行PYXSP4将将儿童编码统一为18位,\r\n或与系统供应商联系"},
      {"vaccine table missing", [](WindowFixture& f) { f.exec("drop table YMGL"); }, "检查数据逻辑时出现严重错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture f;
    f.addConformingData();
    // An enabled level arms the check, which Timer1Timer then runs.
    addLevel(f, "KvSvr_30", "110");
    c.spoil(f);
    auto window = f.showWindow();
    window->dispatch([&] { window->Timer1Timer(); });
    // A failed check shows exactly one error box and closes the window.
    ASSERT_EQ(f.view.boxes().size(), 1u);
    EXPECT_EQ(f.view.boxes()[0].text, c.message);
    EXPECT_EQ(f.view.boxes()[0].caption, "提示");
    EXPECT_EQ(f.view.boxes()[0].icon, host::MessageIcon::Error);
    EXPECT_TRUE(f.view.closed());
    EXPECT_TRUE(window->closeRequested());
  }
}

TEST(WindowLifecycle, ClientLogTableIsCreatedOnceAndLeftAloneAfterwards) {
  WindowFixture f;
  f.showWindow();
  // Looks the table up among the database's user tables after the first showing.
  EXPECT_TRUE(f.local->query("select name from sysobjects where xtype='U' and name='CLIentlog'")->next());
  f.exec("insert into CLIentlog(报告单位编码, 报告日期, 报告开始时间) values('32010201', '2024-05-01', '08:00')");

  // Showing again with the table present and holding a row reports no error and keeps the row.
  auto second = f.showWindow();
  EXPECT_TRUE(second->lastError().empty()) << second->lastError();
  auto rows = f.local->query("select 报告单位编码 from CLIentlog");
  ASSERT_TRUE(rows->next());
  EXPECT_EQ(rows->text(std::size_t{0}), "32010201");
}

TEST(WindowLifecycle, UnitCodeIsPaddedToTenAndLongFromEightCharacters) {
  struct Case {
    std::string code, padded;
    bool longCode;
  };
  // Codes shorter than 10 characters are padded with zeros on the right and longer ones kept:
  // seven characters give 3201020000 and LongUnitCode false, eight give 3201020100 and true, and
  // twelve stay as they are; the pattern is the code with a trailing %.
  for (const Case& c : std::vector<Case>{{"3201020", "3201020000", false},
                                         {"32010201", "3201020100", true},
                                         {"320102010512", "320102010512", true}}) {
    WindowFixture f(c.code);
    auto window = f.showWindow();
    EXPECT_EQ(window->run().state.PaddedUnitCode, c.padded);
    EXPECT_EQ(window->run().state.UnitCodePattern, c.code + "%");
    EXPECT_EQ(window->run().state.LongUnitCode, c.longCode) << c.code;
  }
}

TEST(WindowLifecycle, LastDownloadTimeComesFromTheChildDownFlag) {
  WindowFixture f;
  // The upload writes the date with a trailing blank; both forms must read.
  fixtures::insertDateFlag(*f.local, {"ChildDown", "儿童个案下载时间", "2024-03-01 ", "10:20:30.456", "1"});
  auto window = f.showWindow();
  // The time's milliseconds are kept: .456 becomes 456.
  EXPECT_EQ(window->run().state.LastDownTime, (text::LocalDateTime{2024, 3, 1, 10, 20, 30, 456}));
  // With no MaxCount in the configuration the batch size is 1000.
  EXPECT_EQ(window->run().state.MaxCount, 1000);
  EXPECT_TRUE(window->connectAvailable());
}

TEST(WindowLifecycle, WithoutChildDownFlagTheLastDownloadIsTheEarliestDate) {
  WindowFixture f;
  auto window = f.showWindow();
  // A default LocalDateTime stands for no previous download.
  EXPECT_EQ(window->run().state.LastDownTime, text::LocalDateTime{});
  EXPECT_TRUE(window->connectAvailable());
}

TEST(WindowLifecycle, BrokenSettingOrFlagEndsShowingWithoutAConnectButton) {
  struct Case {
    const char* name;
    std::string ini;
    std::string flagDate;
    std::string inLog;
  };
  const std::string base(kPlainIni);
  // An impossible month of 13, a batch size that is not a number, and a batch size of zero each
  // end the showing.
  const std::vector<Case> cases = {
      {"unreadable last-download date", base, "2024-13-45", "2024-13-45"},
      {"batch size not a number", base + "[AppServer]\r\nMaxCount=lots\r\n", "2024-03-01", "MaxCount"},
      {"batch size zero", base + "[AppServer]\r\nMaxCount=0\r\n", "2024-03-01", "MaxCount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture f("32010201", c.ini);
    fixtures::insertDateFlag(*f.local, {"ChildDown", "", c.flagDate, "10:00:00.000", ""});
    auto window = f.showWindow();
    // The Connect button is hidden and unavailable, the error text names the bad value in
    // lastError and the log, and no box appears.
    EXPECT_FALSE(window->connectAvailable());
    EXPECT_FALSE(f.view.connectVisible());
    EXPECT_NE(window->lastError().find(c.inLog), std::string::npos) << window->lastError();
    EXPECT_TRUE(f.view.logContains(c.inLog)) << f.view.logText();
    EXPECT_TRUE(f.view.boxes().empty()) << "the error hook shows only network errors";
  }
}

TEST(WindowLifecycle, BatchSizeIsReadFromTheConfiguration) {
  WindowFixture f("32010201", std::string(kPlainIni) + "[AppServer]\r\nMaxCount=250\r\n");
  EXPECT_EQ(f.showWindow()->run().state.MaxCount, 250);
}

// Both sections name this computer and the same catalog, which fails the address check: one box,
// no Connect button.
TEST(WindowLifecycle, ServerAddressesOfThisComputerLeaveOnlyTheCloseButton) {
  WindowFixture f("32010201",
                  "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kv\r\n"
                  "[KvUp]\r\nData Source=127.0.0.1\r\nInitial Catalog=kv\r\n");
  f.addConformingData();
  addLevel(f, "KvSvr_30", "110");
  auto window = f.showWindow();
  ASSERT_EQ(f.view.boxes().size(), 1u);
  EXPECT_EQ(f.view.boxes()[0].text, "上传下载的地址设置错误！");
  EXPECT_FALSE(f.view.connectVisible());
  EXPECT_FALSE(window->connectAvailable());
  // Nothing after the check ran: no server list, no timer, no CLIentlog.
  EXPECT_FALSE(window->timerArmed());
  EXPECT_EQ(f.view.label1(), "");
  // The local log table was never created, because showing stopped at the check.
  EXPECT_FALSE(f.local->query("select name from sysobjects where xtype='U' and name='CLIentlog'")->next());
}

// With an [Area] code the connect mode is 1, and the same addresses that fail the check above
// raise no box.
TEST(WindowLifecycle, ApplicationServerModeSkipsTheAddressCheck) {
  WindowFixture f("32010201",
                  "[Area]\r\nCode=44190301\r\n"
                  "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kv\r\n"
                  "[KvUp]\r\nData Source=127.0.0.1\r\nInitial Catalog=kv\r\n");
  auto window = f.showWindow();
  EXPECT_EQ(window->run().state.ConnectMode, "1");
  EXPECT_TRUE(f.view.boxes().empty());
  EXPECT_TRUE(window->connectAvailable());
}

TEST(WindowLifecycle, ErrorHookShowsTheNetworkMessageOnlyForSocketErrors) {
  WindowFixture f;
  auto window = f.showWindow();
  // The first error text contains socket error and shows the network box; the second is only
  // recorded, so lastError holds it.
  window->dispatch([] { throw std::runtime_error("Windows socket error: 10054, on API 'recv'"); });
  window->dispatch([] { throw std::runtime_error("Table does not exist"); });
  ASSERT_EQ(f.view.boxes().size(), 1u);
  EXPECT_EQ(f.view.boxes()[0].text, "网络连接中断,网络连通后上传下载数据");
  EXPECT_EQ(f.view.boxes()[0].caption, transfer::TFormUpDownChild::kCaption);
  EXPECT_EQ(f.view.boxes()[0].icon, host::MessageIcon::Information);
  EXPECT_EQ(window->lastError(), "Table does not exist");
}

TEST(WindowLifecycle, ErrorsBeforeTheWindowIsShownGoToTheCaller) {
  WindowFixture f;
  auto window = f.createWindow();
  // Before showing, dispatch rethrows to the caller and no box appears.
  EXPECT_THROW(window->dispatch([] { throw std::runtime_error("socket error"); }), std::runtime_error);
  EXPECT_TRUE(f.view.boxes().empty());
}

TEST(WindowLifecycle, LogLinesCarryTheTimestampTheirOwnBlanksAndNothingElse) {
  WindowFixture f;
  auto window = f.showWindow();
  // Log formats against the fixture's fixed clock: stamped lines get date and time before the
  // message's own leading blanks, notes and empty lines get nothing, and time-only lines get the
  // time alone.
  window->run().logStamped("  正在连接服务器!");
  window->run().logNote("获取辖区变化数据...");
  window->run().logEmpty();
  window->run().logTimeOnly("  正在上传儿童个案数据...");
  EXPECT_EQ(f.view.log(), (std::vector<std::string>{"2024-06-01 09:30:15  正在连接服务器!", "获取辖区变化数据...", "",
                                                     "09:30:15  正在上传儿童个案数据..."}));
  // timestamp() gives the same date and time text the stamped line starts with.
  EXPECT_EQ(window->run().timestamp(), "2024-06-01 09:30:15");
}

TEST(WindowLifecycle, ExecLocalSqlTellsWhetherTheStatementRan) {
  WindowFixture f;
  auto window = f.showWindow();
  EXPECT_TRUE(window->run().ExecLocalSql("update Rqbz set 最新下载='1'"));
  // A statement on a missing table returns false instead of throwing.
  EXPECT_FALSE(window->run().ExecLocalSql("update NoSuchTable set x=1"));
  EXPECT_FALSE(window->stepFailed()) << "a failed statement alone does not mark the run";
}

}  // namespace
}  // namespace casesync::testing
