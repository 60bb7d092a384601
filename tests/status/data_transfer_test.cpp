// The transfer status window's logic: the day refresh written back, the
// outcome and day filters, the refused threshold, the print button, the
// rights, both connection modes and what an error leaves behind.
#include <gtest/gtest.h>

#include "status/DayThreshold.h"
#include "status/StatusFixture.h"

namespace casesync::testing {
namespace {

using fixtures::Unit;

// Today is 2024-06-01 in the fixture.
class DataTranTest : public ::testing::Test {
 protected:
  // The running unit's local row gives the window its 现在编码 prefix, 320102.
  void SetUp() override {
    fixtures::insertLocalUnit(f.local->inner(), Unit{"320102", "320102", "玄武区疾控中心", "玄武疾控", "3", "3201"});
    // Inserted out of order: the list must come back ordered by 现在编码.
    f.addServerUnit(Unit{"32010204", "32010204", "锁金村社区卫生服务中心", "锁金村", "4", "320102",
                         "2024-04-01", 0, "80/80", "F"});
    // The running unit also matches like '320102%', so it is listed first.
    f.addServerUnit(Unit{"320102", "320102", "玄武区疾控中心", "玄武疾控", "3", "3201", "2024-05-02", 1, "5/3", "F"});
    f.addServerUnit(Unit{"32010201", "32010201", "梅园新村社区卫生服务中心", "梅园", "4", "320102",
                         "2024-05-22", 3, "120/120", "T"});
    // An empty 对接时间 with a stored count of 7.
    f.addServerUnit(Unit{"32010202", "32010202", "新街口社区卫生服务中心", "新街口", "4", "320102", "", 7, "", "F"});
    // No upload fields at all, so 对接时间 and 间隔天数 stay NULL.
    f.addServerUnit(Unit{"32010203", "32010203", "玄武门社区卫生服务中心", "玄武门", "4", "320102"});
    f.addServerUnit(Unit{"32010205", "32010205", "孝陵卫社区卫生服务中心", "孝陵卫", "4", "320102",
                         "2024-05-03", 2, "40/12", "F"});
    // A neighbour: never listed, never touched.
    f.addServerUnit(Unit{"320103", "320103", "白下区疾控中心", "白下疾控", "3", "3201", "2024-01-01", 5, "9/9", "F"});
  }

  StatusFixture f;
};

TEST_F(DataTranTest, QueryCountsDaysSinceTheLastUploadAndWritesThemBack) {
  auto window = f.query();

  EXPECT_TRUE(f.view.boxes.empty());
  EXPECT_EQ(f.shownCodes(), (std::vector<std::string>{"320102", "32010201", "32010202", "32010203", "32010204", "32010205"}));
  // The other counts trace the same way from 2024-06-01: 320102 from 2024-05-02 is 30 days, and
  // 32010204 from 2024-04-01 is 30+31=61 days.
  EXPECT_EQ(f.storedDays("32010201"), 10);  // 2024-05-22
  EXPECT_EQ(f.storedDays("320102"), 30);
  EXPECT_EQ(f.storedDays("32010204"), 61);
  EXPECT_EQ(f.storedDays("32010202"), 7) << "an empty 对接时间 keeps its count";
  EXPECT_EQ(f.storedDays("32010203"), std::nullopt) << "a null 对接时间 keeps its count";
  EXPECT_EQ(f.storedDays("320103"), 5) << "a unit outside the list is not touched";
  EXPECT_EQ((*f.view.shownRows)[1].days, 10);
  EXPECT_EQ(f.view.cursor, transfer::CursorShape::Default);
  // Mode "0" touches only the direct link, opened and then released.
  EXPECT_EQ(f.remote.calls, (std::vector<std::string>{"OpenNetworkLink", "CloseNetworkLink"}));
  EXPECT_FALSE(window->KVServer().isConnected()) << "no session is kept over a released line";
}

struct FilterCase {
  int checkOk;
  std::string editTs;
  std::vector<std::string> codes;
};

TEST_F(DataTranTest, OutcomeAndDayFiltersSelectOnTheRefreshedCounts) {
  // Item 2 keeps state F and item 1 keeps state T. With "30", 32010205 (2024-05-03, 29 days),
  // 32010202 (7) and the NULL 32010203 drop out. With "10", only the 7 and the NULL drop out.
  const std::vector<FilterCase> cases = {
      {2, "30", {"320102", "32010204"}},  // 失败, 30 days or more: 29 days and null counts stay out
      {2, " 030 ", {"320102", "32010204"}},
      {1, "", {"32010201"}},
      {0, "10", {"320102", "32010201", "32010204", "32010205"}},
      {0, "", {"320102", "32010201", "32010202", "32010203", "32010204", "32010205"}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE("item " + std::to_string(c.checkOk) + ", EditTs '" + c.editTs + "'");
    // Clears the recorded statements, so each case's statements stand alone.
    f.server->clear();
    f.query(c.checkOk, c.editTs);
    EXPECT_EQ(f.shownCodes(), c.codes);
    EXPECT_TRUE(f.view.boxes.empty());
  }
  f.server->clear();
  f.query(2, "30");
  // The last statement is the listing: prefix, outcome, threshold and ordering in one query.
  EXPECT_EQ(f.server->texts().back(),
            "Select * from Department where 现在编码 like '320102%' and 状态='F' and 间隔天数>=30 order by 现在编码");
}

TEST_F(DataTranTest, ThresholdThatIsNotAWholeNumberIsRefusedBeforeAnyStatement) {
  // Non-digits, a fraction, a sign, full-width digits, a trailing statement and a value beyond int
  // range are all refused.
  for (const std::string pasted : {"1 or 1=1", "1.5", "-3", "３０", "30; delete from Department", "9999999999"}) {
    SCOPED_TRACE(pasted);
    f.view.boxes.clear();
    auto window = f.showWindow();
    // Cleared after FormShow, so only what the click runs is checked.
    f.local->clear();
    f.view.editTs = pasted;
    window->dispatch([&] { window->BitBtnQueryClick(); });

    ASSERT_EQ(f.view.boxes.size(), 1u);
    EXPECT_EQ(f.view.boxes[0].text, status::TFormDataTran::kThresholdRefused);
    EXPECT_TRUE(f.remote.calls.empty()) << "the line is not even brought up";
    EXPECT_TRUE(f.server->statements().empty());
    EXPECT_TRUE(f.local->statements().empty());
    EXPECT_FALSE(f.view.shownRows.has_value());
  }
}

TEST(EditTsKeyPress, OnlyDigitsPointBackspaceAndEnterGetThrough) {
  // '.' passes the key filter, even though a fractional threshold is refused at query time.
  for (char32_t key : {U'0', U'5', U'9', U'.', U'\b', U'\r'}) EXPECT_TRUE(status::EditTsKeyPress(key)) << int(key);
  for (char32_t key : {U'a', U'Z', U' ', U'-', U'\'', U'=', U'３', U'天', U'\x16' /* Ctrl+V */})
    EXPECT_FALSE(status::EditTsKeyPress(key)) << int(key);
}

TEST_F(DataTranTest, PrintIsOfferedOnlyForAListWithRowsAndPrintsWhatIsShown) {
  auto window = f.createWindow();
  // Print starts disabled before FormShow and before any list exists.
  EXPECT_FALSE(f.view.printEnabled);
  window->FormShow();
  // Item 1 keeps only 32010201, the one unit with state T.
  f.view.checkOk = 1;
  window->dispatch([&] { window->BitBtnQueryClick(); });
  ASSERT_TRUE(f.view.printEnabled);

  window->dispatch([&] { window->BitBtnPrintClick(); });
  ASSERT_EQ(f.view.previews.size(), 1u);
  ASSERT_EQ(f.view.previews[0].rows.size(), 1u);
  // The preview carries the refreshed count "10" and the outcome text from TState.
  EXPECT_EQ(f.view.previews[0].rows[0],
            (status::ListedCells{"32010201", "梅园新村社区卫生服务中心", "梅园", "2024-05-22", "10", "120/120", "成功"}));

  f.view.checkOk = 2;
  // No failed unit is 999 days old, so the list is empty and print is disabled again.
  f.view.editTs = "999";
  window->dispatch([&] { window->BitBtnQueryClick(); });
  EXPECT_TRUE(f.view.shownRows->empty());
  EXPECT_FALSE(f.view.printEnabled);
}

TEST(TState, NamesTheOutcomeOfTheLastUpload) {
  // Both an empty and an unknown state give empty text.
  const std::vector<std::pair<std::string, std::string>> cases = {{"T", "成功"}, {"F", "失败"}, {"", ""}, {"X", ""}};
  for (const auto& [state, shown] : cases) {
    status::DepartmentRecord record;
    record.state = state;
    EXPECT_EQ(status::TState(record), shown) << state;
  }
}

TEST(DataTranRights, Bit1ShowsTheQueryButtonAndBit3ThePrintButton) {
  struct Case {
    std::uint8_t rights;
    bool query, print;
  };
  // 2 sets bit 1 and 8 sets bit 3. 0xF5 (11110101) has both of these bits clear despite its other
  // bits.
  for (const Case c : {Case{0, false, false}, Case{2, true, false}, Case{8, false, true}, Case{10, true, true},
                       Case{0xF5, false, false}, Case{0xFF, true, true}}) {
    SCOPED_TRACE(int(c.rights));
    StatusFixture f("320102", c.rights);
    auto window = f.showWindow();
    EXPECT_EQ(f.view.queryVisible, c.query);
    EXPECT_EQ(f.view.printVisible, c.print);
  }
}

TEST(DataTranUnit, UnitWithoutCurrentCodeGetsAQueryButtonThatDoesNothing) {
  // A blank current code stops the query before any remote call, statement or message.
  for (const std::string currentCode : {"", "   "}) {
    StatusFixture g("320102");
    fixtures::insertLocalUnit(g.local->inner(), Unit{"320102", currentCode, "玄武区疾控中心", "玄武", "3", "3201"});
    g.query();
    EXPECT_TRUE(g.remote.calls.empty());
    EXPECT_TRUE(g.view.boxes.empty());
    EXPECT_TRUE(g.server->statements().empty());
  }
  // No local Department row exists for 999999 at all.
  StatusFixture noRow("999999");
  noRow.query();
  EXPECT_TRUE(noRow.remote.calls.empty());
  EXPECT_TRUE(noRow.server->statements().empty());
}

TEST_F(DataTranTest, FailingLinkShowsItsMessageAndLeavesTheListAsItWas) {
  // A successful first query fills the list that the failed one must keep.
  auto window = f.query(0, "");
  const auto listed = f.view.shownRows;
  f.server->clear();
  f.remote.calls.clear();
  f.remote.linkUp = false;
  f.view.checkOk = 1;
  window->dispatch([&] { window->BitBtnQueryClick(); });

  ASSERT_EQ(f.view.boxes.size(), 1u);
  EXPECT_EQ(f.view.boxes[0].text, "与服务器的连接失败！");
  EXPECT_EQ(f.view.boxes[0].caption, "提示");
  EXPECT_EQ(f.view.boxes[0].icon, host::MessageIcon::Error);
  // A link that failed to open is not closed.
  EXPECT_EQ(f.remote.calls, std::vector<std::string>{"OpenNetworkLink"});
  EXPECT_TRUE(f.server->statements().empty());
  EXPECT_EQ(f.view.shownRows, listed);
  // The window's own rows match what is still shown.
  EXPECT_EQ(window->rows(), *listed);
}

TEST_F(DataTranTest, ApplicationServerModeRefreshesThroughCdsDataAndAppliesTheEdits) {
  // Mode "1" reads through cdsData, applies the day edits, and then reads again for the filtered
  // list.
  f.remote.mode = "1";
  auto window = f.query(2, "30");

  EXPECT_TRUE(f.view.boxes.empty());
  EXPECT_EQ(f.remote.calls, (std::vector<std::string>{"OpenNetworkLinkApp", "ConnectAppSrv", "cdsData.open",
                                                       "cdsData.applyUpdates", "cdsData.open", "CloseNetworkLinkApp"}));
  EXPECT_EQ(f.shownCodes(), (std::vector<std::string>{"320102", "32010204"}));
  // 32010201 is refreshed even though the filter hides it, because the refresh covers every unit
  // under the prefix.
  EXPECT_EQ(f.storedDays("32010201"), 10);
  EXPECT_EQ(f.storedDays("32010202"), 7);
  EXPECT_TRUE(window->KVServer().connectionString().empty()) << "the direct server is never named";
  EXPECT_TRUE(f.view.printEnabled);
}

TEST(DataTranErrors, ErrorWhileRefreshingEndsTheQueryWithoutReleasingTheLine) {
  for (const std::string& mode : {std::string("0"), std::string("1")}) {
    SCOPED_TRACE("mode " + mode);
    StatusFixture g;
    fixtures::insertLocalUnit(g.local->inner(), Unit{"320102", "320102", "玄武区疾控中心", "玄武", "3", "3201"});
    g.addServerUnit(Unit{"32010201", "32010201", "梅园", "梅园", "4", "320102", "2024-05-22", 3, "1/1", "T"});
    // Mode "0" fails on the impossible date. Mode "1" has valid dates and fails when applyUpdates
    // throws.
    g.addServerUnit(Unit{"32010209", "32010209", "坏日期", "坏日期", "4", "320102", mode == "0" ? "2024-13-45" : "2024-05-30", 0, "", "F"});
    g.remote.mode = mode;
    g.remote.applyFails = mode == "1";
    g.query();

    ASSERT_EQ(g.view.boxes.size(), 1u);
    EXPECT_EQ(g.view.boxes[0].caption, status::TFormDataTran::kErrorCaption);
    EXPECT_EQ(g.view.boxes[0].icon, host::MessageIcon::Error);
    EXPECT_FALSE(g.view.boxes[0].text.empty());
    EXPECT_EQ(g.view.cursor, transfer::CursorShape::Default);
    EXPECT_FALSE(g.view.shownRows.has_value());
    // No Close call in either mode: the line is left up after the error.
    for (const std::string& call : g.remote.calls) EXPECT_EQ(call.find("Close"), std::string::npos) << call;
  }
}

TEST(DataTranLiterals, UnitCodesWithApostrophesStayInsideTheirLiterals) {
  StatusFixture f("32'0102");
  // The local current code is "32'01", so the prefix is 32'01 and "32x" does not match.
  fixtures::insertLocalUnit(f.local->inner(), Unit{"32'0102", "32'01", "测试", "测试", "3", "3201"});
  f.addServerUnit(Unit{"32'0102", "32'0102", "测试", "测试", "3", "3201", "2024-05-31", 0, "1/1", "T"});
  f.addServerUnit(Unit{"32x", "32x", "别处", "别处", "3", "3201", "2024-05-31", 0, "1/1", "T"});
  f.query();

  // Each apostrophe is doubled inside its literal.
  EXPECT_EQ(f.local->texts().front(), "Select 现在编码 from Department where 基本编码='32''0102'");
  EXPECT_EQ(f.server->texts().front(), "Select * from Department where 现在编码 like '32''01%' order by 现在编码");
  EXPECT_EQ(f.shownCodes(), std::vector<std::string>{"32'0102"});
  // 2024-05-31 to 2024-06-01 is 1 day.
  EXPECT_EQ(f.storedDays("32'0102"), 1);
}

}  // namespace
}  // namespace casesync::testing
