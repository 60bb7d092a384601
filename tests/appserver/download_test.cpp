// The download through the application server, on a real casesync-appserver.
#include <gtest/gtest.h>

#include "AppWindowFixture.h"

namespace casesync::testing {
namespace {

// Runs only the session's download step on a connected window, not a whole run.
AppWindowFixture::StepRun download(AppWindowFixture& f) { return f.runStep(&appserver::AppSrvSession::AppSrvDownLoad); }

// A server copy changed after the fixture's last download (2024-05-29 09:30).
fixtures::GeneratedCase changed(fixtures::GeneratedCase c, const std::string& vaccinations = "") {
  // The copy becomes a sent case (F, flag 1) uploaded on 05-30, after the last download, so a
  // download picks it up. The vaccinations change only when given.
  c["数据状态"] = "F";
  c["上传标志"] = "1";
  c["上传时间"] = "2024-05-30 08:00:00.000";
  if (!vaccinations.empty()) c["接种疫苗"] = vaccinations;
  return c;
}

TEST(AppSrvDownLoad, PagesOf100UntilAnEmptyPageAndRecordsTheServerTime) {
  AppWindowFixture f;
  // 250 changed cases, plus one uploaded before the last download that must not come down.
  for (int i = 0; i < 250; ++i) f.addServer(changed(f.makeCase("F")));
  auto old = f.makeCase("F");
  old["上传时间"] = "2024-05-01 00:00:00.000";  // before the last download
  f.addServer(old);

  auto run = download(f);
  const auto& log = f.view.log();
  std::vector<std::string> pages;
  // Keeps each progress line from its marker onward, so the page sizes can be compared in order.
  for (const auto& line : log)
    if (line.find("  已下载 ") != std::string::npos) pages.push_back(line.substr(line.find("  已下载 ")));
  // 250 cases in pages of 100 give pages of 100, 100 and 50.
  EXPECT_EQ(pages, (std::vector<std::string>{"  已下载 100条更新数据。", "  已下载 100条更新数据。",
                                             "  已下载 50条更新数据。"}));
  EXPECT_TRUE(f.view.logContains("  下载结束,成功下载数据250"));
  EXPECT_TRUE(f.view.logContains("  儿童个案数据下载完成。"));
  EXPECT_TRUE(f.view.logContains("  更新本地数据库完成。"));
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child"), 250);
  const std::string serverLog = f.server.logText();
  std::size_t calls = 0;
  for (auto p = serverLog.find("/method/GetChildData"); p != std::string::npos;
       p = serverLog.find("/method/GetChildData", p + 1))
    ++calls;
  // Four calls: the three pages plus the empty page that ends the loop.
  EXPECT_EQ(calls, 4u);

  // The server's time, split into the date flag's two texts.
  const std::string serverTime = run.window->run().state.ServerTimeText;
  // 23 characters, as in "2024-06-01 09:30:15.000": substr(0, 10) is the date and substr(11, 12)
  // the time after the space.
  ASSERT_EQ(serverTime.size(), 23u);
  EXPECT_EQ(f.localText("SELECT 发生日期 FROM Rqbz WHERE 日期标志='ChildDown'"), serverTime.substr(0, 10));
  EXPECT_EQ(f.localText("SELECT 发生时间 FROM Rqbz WHERE 日期标志='ChildDown'"), serverTime.substr(11, 12));
}

TEST(AppSrvDownLoad, MergeKeepsUnsentAndFullerLocalCasesAndAppliesTheServerRules) {
  AppWindowFixture f;
  auto id = [](const fixtures::GeneratedCase& c) { return c.text("儿童内码"); };

  // The local copies are one unsent case, and three sent ones whose server copies have equal,
  // shorter and longer vaccination texts.
  auto localT = f.makeCase("T");
  localT["接种疫苗"] = "A1";
  auto localSame = f.makeCase("F");
  localSame["接种疫苗"] = "A1B1";
  auto localFuller = f.makeCase("F");
  localFuller["接种疫苗"] = "A1B1C1";
  auto localUpdated = f.makeCase("F");
  localUpdated["接种疫苗"] = "A1";
  localUpdated["选择"] = true;
  for (const auto& c : {localT, localSame, localFuller, localUpdated}) f.addLocal(c);

  auto serverT = changed(localT, "A1B1C1");
  auto serverSame = changed(localSame, "A2B2");
  auto serverShorter = changed(localFuller, "A1B1");
  auto serverUpdated = changed(localUpdated, "A1B1");
  serverUpdated["选择"] = nullptr;
  serverUpdated["儿童姓名"] = "O'Neil";
  auto movedOut = changed(f.makeCase("F"));
  movedOut["原位置"] = "3201020900";
  movedOut["异地接种"] = "1";
  movedOut["在册情况"] = "D";
  movedOut["选择"] = nullptr;
  auto elsewhere = changed(f.makeCase("F"));
  elsewhere["现位置"] = "3202010100";
  elsewhere["原位置"] = "3202010100";
  auto badId = changed(f.makeCase("F"));
  badId["儿童内码"] = "x17";
  for (const auto& c : {serverT, serverSame, serverShorter, serverUpdated, movedOut, elsewhere, badId}) f.addServer(c);

  auto run = download(f);
  auto local = [&](const fixtures::GeneratedCase& c, const std::string& column) {
    return f.localText("SELECT " + column + " FROM Child WHERE 儿童内码='" + id(c) + "'");
  };
  // An unsent local case is left as it is, even though its server copy has more doses.
  EXPECT_EQ(local(localT, "接种疫苗"), "A1");
  EXPECT_EQ(local(localT, "数据状态"), "T");
  // A server copy of equal length but different content, or a shorter one, does not replace the
  // local copy.
  EXPECT_EQ(local(localSame, "接种疫苗"), "A1B1");
  EXPECT_EQ(local(localFuller, "接种疫苗"), "A1B1C1");

  // A longer server copy replaces the local fields, including a name with a quote and a null 选择,
  // but the local upload time stays.
  EXPECT_EQ(local(localUpdated, "接种疫苗"), "A1B1");
  EXPECT_EQ(local(localUpdated, "儿童姓名"), "O'Neil");
  EXPECT_EQ(local(localUpdated, "COALESCE(选择, 'null')"), "null");
  EXPECT_EQ(local(localUpdated, "上传时间"), localUpdated.text("上传时间"));

  // The moved-out case is stored with status W, 选择 set to 0 and no upload time.
  EXPECT_EQ(local(movedOut, "在册情况"), "W");
  EXPECT_EQ(local(movedOut, "选择"), "0");
  EXPECT_EQ(local(movedOut, "COALESCE(上传时间, 'null')"), "null");
  // A case located in another unit, and one with a non-numeric id, are not stored; the log counts
  // two downloaded cases.
  EXPECT_EQ(local(elsewhere, "COUNT(*)"), "0");
  EXPECT_EQ(local(badId, "COUNT(*)"), "0");
  EXPECT_TRUE(f.view.logContains("  下载结束,成功下载数据2"));
}

// Another unit's run began before our last download (09:30) and uploaded,
// while we downloaded, a child who moved to us: its upload time is 09:00.
// The download looks back over [AppServer] DownLookBack minutes (120 by
// default) and brings it; without the margin it never would.
TEST(AppSrvDownLoad, BringsACaseAnOverlappingRunUploadedBeforeTheLastDownload) {
  // Runs twice: once with the default margin and once with DownLookBack=0.
  for (const char* margin : {"", "DownLookBack=0\r\n"}) {
    SCOPED_TRACE(margin);
    AppWindowFixture f;
    f.writeIni(f.appServerIni(margin));
    auto movedIn = f.makeCase("F");
    movedIn["原位置"] = "3201020200";
    // Modified at 08:59 and uploaded at 09:00: before the 09:30 download, but within the default
    // margin.
    movedIn["修改日期"] = "2024-05-29 08:59:00.000";
    movedIn["上传时间"] = "2024-05-29 09:00:00.000";
    f.addServer(movedIn);
    // Our own upload's echo with more doses than the copy we edited since:
    // from the margin, only a copy modified later than ours is taken.
    auto ours = f.makeCase("F");
    ours["接种疫苗"] = "A1";
    ours["修改日期"] = "2024-05-29 09:20:00.000";
    f.addLocal(ours);
    // The echo has more doses but was modified earlier (09:10) than the local copy (09:20), so it
    // is not taken even though it falls inside the margin.
    auto echo = changed(ours, "A1B1");
    echo["修改日期"] = "2024-05-29 09:10:00.000";
    echo["上传时间"] = "2024-05-29 09:10:00.000";
    f.addServer(echo);

    auto run = download(f);
    // The moved-in case arrives only with the empty margin text, which is the default, and not
    // with DownLookBack=0.
    EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 儿童内码='" + movedIn.text("儿童内码") + "'"),
              *margin ? 0 : 1);
    EXPECT_EQ(f.localText("SELECT 接种疫苗 FROM Child WHERE 儿童内码='" + ours.text("儿童内码") + "'"), "A1");
  }
}

TEST(AppSrvDownLoad, NothingChangedStillRecordsTheDownloadTime) {
  AppWindowFixture f;
  auto run = download(f);
  // With nothing to update, only the no-data message is logged, yet the date flag still takes the
  // server's date.
  EXPECT_TRUE(f.view.logContains("  没有需要更新的数据!"));
  EXPECT_FALSE(f.view.logContains("下载完成"));
  EXPECT_EQ(f.localText("SELECT 发生日期 FROM Rqbz WHERE 日期标志='ChildDown'"), run.window->run().state.ServerTimeText.substr(0, 10));
}

TEST(AppSrvDownLoad, AFailingCallEndsTheDownloadWithoutRecordingTheTime) {
  AppWindowFixture f;
  // Dropping the server's table makes the first page call fail.
  f.server.server->execute("DROP TABLE Child");
  auto run = download(f);
  EXPECT_TRUE(f.view.logContains("  下载儿童个案数据远程服务器出错,退出下载..."));
  // The date flag keeps the fixture's earlier download date.
  EXPECT_EQ(f.localText("SELECT 发生日期 FROM Rqbz WHERE 日期标志='ChildDown'"), "2024-05-29");
}

}  // namespace
}  // namespace casesync::testing
