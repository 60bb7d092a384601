// The shipped remote brings the configured line up before any server is
// reached: a line that cannot be made usable stops the query with the
// link's own message and the window's, in either mode, before a statement.
#include <gtest/gtest.h>

#include "status/ProductionDataTranRemote.h"
#include "status/StatusFixture.h"

namespace casesync::testing {
namespace {

TEST(DataTranProductionLink, UnusableLineStopsTheQueryBeforeAnyServerIsReached) {
  for (const std::string mode : {"0", "1"}) {
    SCOPED_TRACE("SrvConType " + mode);
    StatusFixture f;
    f.addCounty(2);
    // An internet line whose upper-level address was never set.
    f.writeIni("[DownUptype]\r\nFileType=internet\r\n[Internet]\r\nClientPrgAuto=0\r\n[AppServer]\r\nSrvConType=" +
               mode + "\r\n[KvDown]\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n");
    const auto window = f.createWindow(f.view, status::makeProductionDataTranRemote);
    window->FormShow();
    f.server->clear();
    window->dispatch([&] { window->BitBtnQueryClick(); });

    ASSERT_EQ(f.view.boxes.size(), 2u);
    EXPECT_EQ(f.view.boxes[0].text, "无效的IP地址！请先进行连接属性设置！");
    EXPECT_EQ(f.view.boxes[1].text, status::TFormDataTran::kLinkFailed);
    EXPECT_TRUE(f.server->statements().empty());
    EXPECT_FALSE(f.view.shownRows.has_value());
  }
}

}  // namespace
}  // namespace casesync::testing
