// The transfer status window through a real application server: the day
// counts are edited on the client and applied to OraPrdTranMain before the
// list is filtered on them; a server that is not there gets its message.
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "fixtures/TableRows.h"
#include "status/ProductionDataTranRemote.h"
#include "status/StatusFixture.h"

namespace casesync::testing {
namespace {

using fixtures::Unit;

std::string appServerIni(int port) {
  return "[AppServer]\r\nSrvConType=1\r\nServerAddr=127.0.0.1\r\nServerPort=" + std::to_string(port) + "\r\n";
}

// The server holds 320102, its children 32010201 and 32010202, and 320103 under 3201. With checkOk
// 2 and a threshold of 10 only 320102 and 32010201 are listed. The stored days show which rows
// were rewritten: 32010202, with no link date, keeps 7, and 320103 keeps 5.
TEST(DataTranThroughAppServer, AppliesTheRefreshedDaysAndListsTheFilteredUnits) {
  ServerFixture server;
  StatusFixture f;
  f.writeIni(appServerIni(server.process->port()));
  fixtures::insertLocalUnit(f.local->inner(), Unit{"320102", "320102", "玄武区疾控中心", "玄武疾控", "3", "3201"});
  fixtures::insertServerUnit(*server.server, Unit{"320102", "320102", "玄武区疾控中心", "玄武疾控", "3", "3201",
                                                  "2024-05-02", 1, "5/3", "F"});
  fixtures::insertServerUnit(*server.server, Unit{"32010201", "32010201", "梅园", "梅园", "4", "320102",
                                                  "2024-05-22", 3, "1/1", "F"});
  fixtures::insertServerUnit(*server.server, Unit{"32010202", "32010202", "新街口", "新街口", "4", "320102", "", 7,
                                                  "", "F"});
  fixtures::insertServerUnit(*server.server, Unit{"320103", "320103", "白下", "白下", "3", "3201", "2024-01-01", 5,
                                                  "9/9", "F"});

  const auto window = f.createWindow(f.view, status::makeProductionDataTranRemote);
  window->FormShow();
  // After FormShow, ConnectMode carries the ini's SrvConType value.
  EXPECT_EQ(window->ConnectMode, "1");
  f.view.checkOk = 2;
  f.view.editTs = "10";
  window->dispatch([&] { window->BitBtnQueryClick(); });

  // The message after << is built only on failure, when boxes is not empty, so front() is valid
  // there.
  EXPECT_TRUE(f.view.boxes.empty()) << f.view.boxes.front().text;
  EXPECT_EQ(f.shownCodes(), (std::vector<std::string>{"320102", "32010201"}));
  EXPECT_EQ(server.count("select 间隔天数 from Department where 基本编码='32010201'"), 10);
  EXPECT_EQ(server.count("select 间隔天数 from Department where 基本编码='320102'"), 30);
  EXPECT_EQ(server.count("select 间隔天数 from Department where 基本编码='32010202'"), 7);
  EXPECT_EQ(server.count("select 间隔天数 from Department where 基本编码='320103'"), 5);
  EXPECT_TRUE(f.view.printEnabled);
  window->BitBtnPrintClick();
  ASSERT_EQ(f.view.previews.size(), 1u);
  EXPECT_EQ(f.view.previews[0].rows.size(), 2u) << "the report prints the rows the list shows";
}

// With nothing listening, the query shows two boxes, the fixed connection message and then the
// socket error text, puts the cursor back to default and fills no rows.
TEST(DataTranThroughAppServer, UnreachableServerShowsItsMessageThenTheLinkError) {
  const ClosedPort closed;
  StatusFixture f;
  f.writeIni(appServerIni(closed.port()));
  fixtures::insertLocalUnit(f.local->inner(), Unit{"320102", "320102", "玄武区疾控中心", "玄武疾控", "3", "3201"});
  const auto window = f.createWindow(f.view, status::makeProductionDataTranRemote);
  window->FormShow();
  window->dispatch([&] { window->BitBtnQueryClick(); });

  ASSERT_EQ(f.view.boxes.size(), 2u);
  EXPECT_EQ(f.view.boxes[0].text, "远程服务器连接失败！");
  EXPECT_NE(f.view.boxes[1].text.find("socket error"), std::string::npos) << f.view.boxes[1].text;
  EXPECT_EQ(f.view.cursor, transfer::CursorShape::Default);
  EXPECT_FALSE(f.view.shownRows.has_value());
}

}  // namespace
}  // namespace casesync::testing
