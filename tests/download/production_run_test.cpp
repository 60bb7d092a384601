// A whole synchronisation run with the shipped steps, as `casesync run`
// performs it: the download comes first, and a case changed both here and on
// the server ends as the server has it — locally, on the server after the
// upload, and in the records that let somebody check the overwrite.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DownloadHarness.h"
#include "db/RowEditor.h"
#include "host/ConfigHostServices.h"
#include "transfer/HeadlessRun.h"
#include "fixtures/Schema.h"
#include "support/TempDir.h"
#include "text/Gbk.h"
#include "text/SystemClock.h"
#include "transfer/ProductionSteps.h"
#include "run/TransferLog.h"

namespace casesync::download::tests {
namespace {

namespace fs = std::filesystem;

// The shipped steps, with the transfer log of the download kept aside before
// the upload replaces it, and the order of the calls noted.
class ObservedSteps : public transfer::RunSteps {
 public:
  // Wraps the shipped steps made for this window; calls and downloadLog are the test's own
  // variables, so they must outlive this object, which runHeadless gets from the factory.
  ObservedSteps(transfer::TFormUpDownChild& window, std::vector<std::string>& calls, std::string& downloadLog)
      : inner_(transfer::makeProductionSteps(window)), calls_(calls), downloadLog_(downloadLog) {}
  // The comma operator records the name before the inner step runs, so calls lists the steps in
  // the order they were entered, even when one of them fails.
  bool OpenNetworkLink() override { return note("OpenNetworkLink"), inner_->OpenNetworkLink(); }
  bool CloseNetworkLink() override { return note("CloseNetworkLink"), inner_->CloseNetworkLink(); }
  void DirectDownload() override {
    note("DirectDownload");
    inner_->DirectDownload();
    // Read as soon as the inner download returns; kFileName is opened relative to the working
    // directory, which the test has moved to the temp folder, and its GBK bytes are converted so
    // the test can search them with UTF-8 literals.
    std::ifstream in(run::TransferLog::kFileName, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    downloadLog_ = text::gbkToUtf8(bytes.str());
  }
  void DirectUpload() override { note("DirectUpload"), inner_->DirectUpload(); }
  void ForwardToServerLevels() override { note("ForwardToServerLevels"), inner_->ForwardToServerLevels(); }
  // The application-server steps pass through unrecorded, so they never appear in calls and cannot
  // shift the indices the test checks.
  bool ConnectAppSrv() override { return inner_->ConnectAppSrv(); }
  void AppSrvDownLoad() override { inner_->AppSrvDownLoad(); }
  void AppSrvUpLoad() override { inner_->AppSrvUpLoad(); }
  void CloseSocketApp() override { inner_->CloseSocketApp(); }
  bool CloseNetworkLinkApp() override { return inner_->CloseNetworkLinkApp(); }

 private:
  void note(const char* call) { calls_.push_back(call); }
  std::unique_ptr<transfer::RunSteps> inner_;
  std::vector<std::string>& calls_;
  std::string& downloadLog_;
};

TEST(ProductionRun, CaseChangedOnBothSidesEndsAsTheServerHasIt) {
  testsupport::TempDir dir("download-run");
  fs::create_directories(dir.path() / "INI");
  // KvUp and KvDown both name server.db by a relative path, which points into the temp folder only
  // because the working directory is switched to it below.
  std::ofstream(dir.file("INI/KVINI.ini"), std::ios::binary)
      << "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kvlocal\r\n"
         "[KvUp]\r\nData Source=10.1.2.3\r\nInitial Catalog=kvserver\r\n"
         "ConnectionString=Provider=SQLite;Data Source=server.db\r\n"
         "[KvDown]\r\nData Source=10.1.2.3\r\nInitial Catalog=kvserver\r\n"
         "ConnectionString=Provider=SQLite;Data Source=server.db\r\n";
  // Kept so the directory is restored before any assertion runs, and a failed check cannot leave
  // later tests inside the temp folder.
  const fs::path previousDir = fs::current_path();
  fs::current_path(dir.path());

  auto local = db::openConnection("Provider=SQLite;Data Source=" + dir.file("local.db").string());
  auto server = db::openConnection("Provider=SQLite;Data Source=" + dir.file("server.db").string());
  fixtures::createLocalSchema(*local);
  fixtures::createServerSchema(*server);
  // The download's Rqbz row is dated 2024-03-05, earlier than the server case's 上传时间 of 2024-04-01
  // set below.
  db::insertRow(*local, "Rqbz", std::vector<std::string>{"日期标志", "发生日期", "发生时间", "最新下载"},
                std::vector<db::Value>{"ChildDown", "2024-03-05", "14:07:09.250", "0"});

  fixtures::CaseGenerator gen;
  auto onServer = gen.next();
  onServer["现位置"] = "3201020100";
  onServer["原位置"] = "3201020100";
  onServer["数据状态"] = "F";
  onServer["儿童姓名"] = "服务器姓名";
  onServer["上传时间"] = "2024-04-01 08:00:00.000";
  // childJJ is emptied and here copies onServer with its 儿童内码, so both databases hold the same
  // case, differing only in name, 数据状态 and 接种疫苗.
  onServer.childJJ.clear();
  auto here = onServer;
  here["儿童姓名"] = "本地姓名";
  here["数据状态"] = "T";
  here["接种疫苗"] = "0102";
  db::insertRow(*server, "Child", onServer.child);
  db::insertRow(*local, "Child", here.child);
  const std::string id = onServer.text("儿童内码");

  testsupport::RecordingView view;
  host::ConfigHostServices host(dir.path(), host::ShareData{"32010201", 0});
  text::SystemClock clock;
  std::vector<std::string> calls;
  std::string downloadLog;
  transfer::runHeadless({*local, view, host, clock, dir.path()}, [&](transfer::TFormUpDownChild& window) {
    return std::make_unique<ObservedSteps>(window, calls, downloadLog);
  });
  fs::current_path(previousDir);

  // Guards the indexing below; on failure the view's log is printed to show where the run stopped.
  ASSERT_GE(calls.size(), 3u) << view.logText();
  EXPECT_EQ(calls[0], "OpenNetworkLink");
  EXPECT_EQ(calls[1], "DirectDownload");
  EXPECT_EQ(calls[2], "DirectUpload") << "a completed download lets the upload run";

  const std::string where = " from Child where 儿童内码='" + id + "'";
  auto localRow = Harness::rows(*local, "select 儿童姓名, 数据状态" + where).at(0);
  EXPECT_EQ(localRow["儿童姓名"], "服务器姓名");
  EXPECT_EQ(localRow["数据状态"], "F") << "the server's letter: nothing left to send";
  EXPECT_EQ(Harness::rows(*server, "select 儿童姓名" + where).at(0)["儿童姓名"], "服务器姓名");

  auto logged = Harness::rows(*local, "select 覆盖本地, 是否显示 from ChildDownLog where 儿童内码='" + id + "'");
  ASSERT_EQ(logged.size(), 1u);
  // Both flags are joined, so "11" checks in one comparison that each column is 1.
  EXPECT_EQ(logged[0]["覆盖本地"] + logged[0]["是否显示"], "11");
  // The expected line takes the server's 接种疫苗 from the generator, since only the local copy
  // changed it, and ends with CRLF as the log file holds it.
  EXPECT_NE(downloadLog.find("本地儿童状态为修改，被覆盖，请核对：儿童编码：" + here.text("儿童编码") +
                             " 本地数据状态：T 本地接种针次：0102 服务器接种针次：" + onServer.text("接种疫苗") + "\r\n"),
            std::string::npos)
      << downloadLog;
}

}  // namespace
}  // namespace casesync::download::tests
