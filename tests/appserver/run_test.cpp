// Whole synchronisation runs in application-server mode: the mode decision,
// the connection module, a server that cannot be reached or stops half-way,
// and `casesync run` against casesync-appserver.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include <nlohmann/json.hpp>

#include "AppWindowFixture.h"
#include "appserver/DmApp.h"
#include "config/ConfigError.h"
#include "support/RecordingView.h"

namespace casesync::testing {
namespace {

TEST(TDmApp, ModeComesFromTheAreaCodeOrSrvConType) {
  struct Case {
    const char* ini;
    const char* mode;
  };
  // Area code 44190101 gives mode "1" even with SrvConType=0, while 441 is too short for that and
  // gives "0". Code 32010201 follows SrvConType and defaults to "0".
  const Case cases[] = {
      {"[Area]\r\nCode=44190101\r\n[AppServer]\r\nSrvConType=0\r\n", "1"},
      {"[Area]\r\nCode=4419\r\n", "1"},
      {"[Area]\r\nCode=441\r\n[AppServer]\r\nSrvConType=0\r\n", "0"},
      {"[Area]\r\nCode=32010201\r\n[AppServer]\r\nSrvConType=1\r\n", "1"},
      {"[Area]\r\nCode=32010201\r\n", "0"},
  };
  testsupport::TempDir dir("dmapp");
  testsupport::RecordingView view;
  std::filesystem::create_directories(dir.path() / "INI");
  // One TDmApp serves every case. The expectations hold only if GetSrvConType reads KVINI.ini
  // afresh on each call.
  appserver::TDmApp dm(config::ConfigFile::inHostDir(dir.path()), view);
  for (const auto& c : cases) {
    // trunc replaces the previous case's file, and binary keeps the \r\n line ends exactly as
    // written.
    std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary | std::ios::trunc) << c.ini;
    EXPECT_EQ(dm.GetSrvConType(), c.mode) << c.ini;
  }
}

TEST(TDmApp, ConnectsWithTheConfiguredSettingsOrSaysItCannot) {
  testsupport::TempDir dir("dmapp");
  testsupport::RecordingView view;
  appserver::TDmApp dm(config::ConfigFile::inHostDir(dir.path()), view);
  // No configuration: the defaults.
  appserver::SocketApp link;
  // Short timeouts bound how long the failing attempts wait.
  link.setTimeouts(std::chrono::seconds(2), std::chrono::seconds(5));
  EXPECT_FALSE(dm.ConnectAppSrv(link));
  EXPECT_EQ(link.address(), "127.0.0.1");
  EXPECT_EQ(link.port(), 211);
  EXPECT_EQ(link.serverName(), "prjKvSys.KvSys");
  ASSERT_EQ(view.boxes().size(), 1u);
  EXPECT_EQ(view.boxes()[0].text, "远程服务器连接失败！");
  EXPECT_EQ(view.boxes()[0].caption, "错误");
  EXPECT_EQ(view.boxes()[0].icon, host::MessageIcon::Error);

  std::filesystem::create_directories(dir.path() / "INI");
  // A port that is not a number throws ConfigError instead of returning false.
  std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary) << "[AppServer]\r\nServerPort=21x\r\n";
  EXPECT_THROW(dm.ConnectAppSrv(link), config::ConfigError);

  ServerFixture server({.token = "t0ken", .name = "kv.Other"});
  // The name and the token match the fixture server, so this connect succeeds.
  std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary | std::ios::trunc)
      << "[AppServer]\r\nServerPort=" << server.process->port() << "\r\nServerName=kv.Other\r\nToken=t0ken\r\n";
  EXPECT_TRUE(dm.ConnectAppSrv(link));
  EXPECT_TRUE(link.connected());
  EXPECT_TRUE(dm.TestAppSrv());
  server.process->stop();
  EXPECT_FALSE(dm.TestAppSrv());
  // Only one box has been added since the first.
  EXPECT_EQ(view.boxes().size(), 2u);
}

TEST(AppServerRun, ModeChosenByTheAreaCodeRunsDownloadThenUpload) {
  AppWindowFixture f;
  f.writeIni("[Area]\r\nCode=44190101\r\n[AppServer]\r\nSrvConType=0\r\nServerPort=" +
             std::to_string(f.server.process->port()) + "\r\n");
  for (int i = 0; i < 3; ++i) f.addLocal(f.makeCase("T"));
  auto fromServer = f.makeCase("F", "1");
  fromServer["上传时间"] = "2024-05-30 08:00:00.000";
  f.addServer(fromServer);

  auto window = f.runOnce();
  EXPECT_EQ(window->run().state.ConnectMode, "1");
  EXPECT_TRUE(window->runCompleted());
  EXPECT_FALSE(window->stepFailed()) << f.view.logText();
  EXPECT_TRUE(f.view.boxes().empty());
  EXPECT_TRUE(f.view.logContains("  下载结束,成功下载数据1"));
  EXPECT_TRUE(f.view.logContains("  儿童个案数据上传结束！"));
  // 4 is the three uploaded cases plus the one downloaded case.
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 4);
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child"), 4);
  // The upload is stamped with the server's time, fetched by the download.
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child WHERE 上传时间='" + window->run().state.ServerTimeText.substr(0, 16) +
                           ":00'"),
            3);
}

TEST(AppServerRun, AnUnreachableServerEndsTheRunAtOnce) {
  AppWindowFixture f;
  // ClosedPort gives a port that nothing listens on.
  ClosedPort nobody;
  f.writeIni("[AppServer]\r\nSrvConType=1\r\nServerPort=" + std::to_string(nobody.port()) + "\r\n");
  f.addLocal(f.makeCase("T"));

  auto window = f.runOnce();
  ASSERT_EQ(f.view.boxes().size(), 1u);
  EXPECT_EQ(f.view.boxes()[0].text, "远程服务器连接失败！");
  EXPECT_TRUE(f.view.logContains(" 验证数据库失败,请联系维护人员!"));
  // The run ends before the download and before the case query start.
  EXPECT_FALSE(f.view.logContains("数据下载中"));
  EXPECT_FALSE(f.view.logContains("正在查询儿童个案信息"));
  EXPECT_TRUE(f.view.progressVisible());
  EXPECT_FALSE(f.view.connectEnabled());
  EXPECT_FALSE(window->runCompleted());
}

TEST(AppServerRun, AServerStoppedMidUploadLosesNothingAndTheNextRunCompletes) {
  AppWindowFixture f;
  // 150 cases make two batches, 100 then 50.
  for (int i = 0; i < 150; ++i) f.addLocal(f.makeCase("T"));
  // The operator stops the server after the first batch went up, before it was verified.
  f.view.onLog = [&](const std::string& line) {
    if (line == "正在校验上传儿童个案数据是否正确.") f.server.process->stop();
  };
  {
    auto window = f.runOnce();
    EXPECT_FALSE(window->runCompleted());
  }
  ASSERT_EQ(f.view.boxes().size(), 1u);
  EXPECT_EQ(f.view.boxes()[0].text, "网络连接中断,网络连通后上传下载数据");
  EXPECT_EQ(f.view.boxes()[0].caption, transfer::TFormUpDownChild::kCaption);
  // Even the first batch, which reached the server, stays 'T' because it was never verified.
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='T'"), 150);

  // The hook is cleared so the restarted server is not stopped again.
  f.view.onLog = nullptr;
  f.server.restart();
  f.writeIni(f.appServerIni());
  auto window = f.runOnce();
  EXPECT_TRUE(window->runCompleted());
  EXPECT_FALSE(window->stepFailed()) << f.view.logText();
  // Every case now ends 'F' with upload flag '1'.
  EXPECT_EQ(f.localCount("SELECT COUNT(*) FROM Child WHERE 数据状态='F' AND 上传标志='1'"), 150);
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 150);
}

// A host-folder file as written: the console prints UTF-8.
std::string hostFile(const AppWindowFixture& f, const char* name) {
  std::ifstream in(f.dir.file(name), std::ios::binary);
  // Reads the whole file as raw bytes.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `X` cases to upload and one server case to download, then `casesync run`
// with `options` on the fixture's host folder: its exit status, its log in out.txt.
int exchangeWithCasesync(AppWindowFixture& f, int pending, const std::string& options = "") {
  f.writeIni(f.appServerIni());
  for (int i = 0; i < pending; ++i) f.addLocal(f.makeCase("X"));
  auto fromServer = f.makeCase("F", "1");
  fromServer["上传时间"] = "2024-05-30 08:00:00.000";
  f.addServer(fromServer);
  // Closes the fixture's connection before the separate casesync process works on the same folder.
  f.local->close();

  const std::string command = "cd '" + f.dir.path().string() + "' && '" + CASESYNC_CLI +
                              "' run --host-dir . --unit 32010201 " + options + " >out.txt 2>err.txt </dev/null";
  const int raw = std::system(command.c_str());
  // Returns -1 when the process did not exit normally, for example when a signal killed it.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(AppServerRun, CasesyncRunExchangesThroughTheApplicationServer) {
  AppWindowFixture f;
  // 120 pending cases go up in batches of 100 and 20.
  const int status = exchangeWithCasesync(f, 120);
  const std::string out = hostFile(f, "out.txt");
  EXPECT_EQ(status, 0) << out << hostFile(f, "err.txt");
  EXPECT_NE(out.find("  下载结束,成功下载数据1"), std::string::npos) << out;
  EXPECT_NE(out.find("  第1次上传100(条)个案数据完成"), std::string::npos) << out;
  EXPECT_NE(out.find("  儿童个案数据上传结束！"), std::string::npos) << out;
  // 121 is the 120 uploaded cases plus the server's own case, which was already 'F'.
  EXPECT_EQ(f.server.count("SELECT COUNT(*) FROM Child WHERE 数据状态='F'"), 121);
}

// The sum of the numbers the log's lines carry, found by `pattern` with one group.
std::int64_t loggedSum(const std::string& log, const std::string& pattern) {
  std::int64_t sum = 0;
  const std::regex re(pattern);
  // Group 1 of each match is parsed with stoll and added up; no matching line gives 0.
  for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator(); ++it)
    sum += std::stoll((*it)[1].str());
  return sum;
}

TEST(AppServerRun, SummaryJsonCountsAreTheLogs) {
  AppWindowFixture f;
  // Two batches, and a case the upload rejects (no sex) before it is sent.
  auto noSex = f.makeCase("T");
  noSex["儿童性别"] = "";
  f.addLocal(noSex);
  const int status = exchangeWithCasesync(f, 110, "--summary-json summary.json");
  const std::string log = hostFile(f, "out.txt");
  // 111 cases are pending: 110 go up and the one without a sex is rejected. The expected exit
  // status for that outcome is 3.
  EXPECT_EQ(status, 3) << log;

  const nlohmann::json summary = nlohmann::json::parse(hostFile(f, "summary.json"));
  EXPECT_EQ(summary.at("exitStatus"), status);
  EXPECT_EQ(summary.at("mode"), "appserver");
  ASSERT_EQ(summary.at("steps").size(), 2u) << summary.dump(2);
  const nlohmann::json& download = summary.at("steps")[0];
  EXPECT_EQ(download.at("step"), "appserver-download");
  EXPECT_EQ(download.at("read"), loggedSum(log, "  已下载 (\\d+)条更新数据。")) << log;
  EXPECT_EQ(download.at("written"), loggedSum(log, "  下载结束,成功下载数据(\\d+)"));
  EXPECT_EQ(download.at("written"), 1);

  const nlohmann::json& upload = summary.at("steps")[1];
  EXPECT_EQ(upload.at("step"), "appserver-upload");
  // Upload "read" must equal the sum of the counts on the "查询到共有N(条)" lines.
  EXPECT_EQ(upload.at("read"), loggedSum(log, "查询到共有(\\d+)\\(条\\)")) << log;
  EXPECT_EQ(upload.at("written"), loggedSum(log, "儿童个案数据正确上传(\\d+)条记录"));
  EXPECT_EQ(upload.at("written"), 110);
  EXPECT_EQ(upload.at("failed"), 1);
  EXPECT_TRUE(upload.at("failures").empty()) << "a rejected case is in ChildIDError.log, not in the message log";
}

}  // namespace
}  // namespace casesync::testing
