// One synchronisation run (the Connect click) in both modes: which steps run
// after which failures, and what the screen shows when it ends.
#include <gtest/gtest.h>

#include "transfer/WindowFixture.h"

namespace casesync::testing {
namespace {

using Calls = std::vector<std::string>;

// SrvConType=1 puts the window in application server mode, whose steps are kAppAll.
constexpr std::string_view kAppServerIni = "[AppServer]\r\nSrvConType=1\r\n";
// The download server's folder does not exist, so SQLite cannot open it: a
// server that refuses the connection.
constexpr std::string_view kRefusingServerIni =
    "[KvSQLData]\r\nInitial Catalog=kvlocal\r\n[KvUp]\r\nInitial Catalog=kvserver\r\n"
    "[KvDown]\r\nConnectionString=Provider=SQLite;Data Source=no/such/folder/server.db\r\n";

// Names the local and upload databases but has no [KvDown] section.
constexpr std::string_view kNoDownloadServerIni =
    "[KvSQLData]\r\nInitial Catalog=kvlocal\r\n[KvUp]\r\nInitial Catalog=kvserver\r\n";

// One Connect click: the configuration, the fake steps' answers, the steps expected in order, the
// log lines after the first two, and the expected runCompleted and stepFailed.
struct RunCase {
  const char* name;
  std::string_view ini;
  StepScript script;
  Calls calls;
  std::vector<std::string> logTail;  // the log's lines after the start line, timestamps cut off
  bool completed;
  bool failureNoted;
};

// The log line without its "YYYY-MM-DD HH:MM:SS" stamp.
std::string unstamped(const std::string& line) { return line.size() > 19 ? line.substr(19) : line; }

class RunSkipRules : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunSkipRules, CallsTheStepsTheFailuresLeave) {
  const RunCase& c = GetParam();
  WindowFixture f("32010201", c.ini);
  // A copy, since the parameter is const; it is declared before window so it is destroyed after
  // it, as ScriptedSteps keeps a reference to it.
  StepScript script = c.script;
  auto window = f.showWindow();
  // The fake steps replace the window's own before the click calls them.
  window->setSteps(std::make_unique<ScriptedSteps>(*window, script));
  // Dropping what showing recorded lets the checks below index the log from the click's first
  // line.
  f.view.clearEvents();

  window->dispatch([&] { window->BitBtnConServerClick(); });

  EXPECT_EQ(script.calls, c.calls);
  std::vector<std::string> log;
  // Cuts the 19-character date and time stamp; lines of 19 bytes or fewer, such as the empty first
  // line, are kept whole.
  for (const auto& line : f.view.log()) log.push_back(unstamped(line));
  ASSERT_GE(log.size(), 2u);
  // Every run starts with an empty line and the stamped connecting line, whatever the mode or
  // outcome.
  EXPECT_EQ(log[0], "");
  EXPECT_EQ(log[1], "  正在连接服务器!");
  EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.end()), c.logTail);
  EXPECT_EQ(window->runCompleted(), c.completed);
  EXPECT_EQ(window->stepFailed(), c.failureNoted);
  // Connect stays disabled after the run in every case, whether it completed or not.
  EXPECT_FALSE(f.view.connectEnabled()) << "one window, one run";
  EXPECT_EQ(f.view.cursor(), transfer::CursorShape::Default);
}

StepScript linkDown() {
  StepScript s;
  s.linkUp = false;
  return s;
}
StepScript downloadFails() {
  StepScript s;
  s.downloadFails = true;
  return s;
}
StepScript appServerUnreachable() {
  StepScript s;
  s.appServerReachable = false;
  return s;
}

// Direct mode: download, upload and forwarding run between opening and closing the link.
const Calls kDirectAll = {"OpenNetworkLink", "DirectDownload", "DirectUpload", "ForwardToServerLevels",
                          "CloseNetworkLink"};
const Calls kAppAll = {"ConnectAppSrv", "AppSrvDownLoad", "AppSrvUpLoad", "CloseSocketApp", "CloseNetworkLinkApp"};

// The generator turns each case's name into the test name, so names must stay valid identifiers
// with underscores. Compare direct_server_refuses_then_download_fails with
// direct_download_failure_skips_upload_and_forwarding: both skip upload and forwarding, but only
// the refused server adds log lines and sets stepFailed, so the failure note follows the refused
// connection, not the cleared UploadAllowed.
INSTANTIATE_TEST_SUITE_P(
    BothModes, RunSkipRules,
    ::testing::Values(
        RunCase{"direct_everything_works", kPlainIni, {}, kDirectAll, {}, true, false},
        RunCase{"direct_link_failed_still_forwards_and_releases",
                kPlainIni,
                linkDown(),
                {"OpenNetworkLink", "ForwardToServerLevels", "CloseNetworkLink"},
                {"  连接数据库失败，请联系维护人员!"},
                true,
                true},
        RunCase{"direct_server_refuses_then_download_fails",
                kRefusingServerIni,
                downloadFails(),
                {"OpenNetworkLink", "DirectDownload", "CloseNetworkLink"},
                {"", " 验证数据库失败,请联系维护人员!"},
                true,
                true},
        // No [KvDown] section: the kind cannot be resolved, which ends like a refused connection.
        RunCase{"direct_download_server_kind_unresolved_is_a_failed_connection",
                kNoDownloadServerIni,
                downloadFails(),
                {"OpenNetworkLink", "DirectDownload", "CloseNetworkLink"},
                {"", " 验证数据库失败,请联系维护人员!"},
                true,
                true},
        RunCase{"direct_download_failure_skips_upload_and_forwarding",
                kPlainIni,
                downloadFails(),
                {"OpenNetworkLink", "DirectDownload", "CloseNetworkLink"},
                {},
                true,
                false},
        RunCase{"app_everything_works", kAppServerIni, {}, kAppAll, {}, true, false},
        // No step of this mode clears UploadAllowed; a failed download is still followed by the upload.
        RunCase{"app_download_failure_still_uploads", kAppServerIni, downloadFails(), kAppAll, {}, true, false},
        RunCase{"app_server_unreachable_ends_at_once",
                kAppServerIni,
                appServerUnreachable(),
                {"ConnectAppSrv"},
                {"", " 验证数据库失败,请联系维护人员!"},
                false,
                true}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// In a direct run that succeeds, the gauge is shown and Connect disabled before the wait cursor
// appears, and afterwards the gauge is hidden and reset.
TEST(Run, DirectRunShowsGaugeAndWaitCursorThenHidesThem) {
  WindowFixture f;
  StepScript script;
  auto window = f.showWindow();
  window->setSteps(std::make_unique<ScriptedSteps>(*window, script));
  f.view.clearEvents();
  window->dispatch([&] { window->BitBtnConServerClick(); });

  const auto& e = f.view.events();
  // Position of an event in the recorded list; an event never recorded gives the list's length.
  const auto at = [&](const std::string& event) { return std::find(e.begin(), e.end(), event) - e.begin(); };
  EXPECT_LT(at("progress.visible:1"), at("cursor:sqlwait"));
  EXPECT_LT(at("connect.enabled:0"), at("cursor:sqlwait"));
  EXPECT_FALSE(f.view.progressVisible());
  EXPECT_EQ(f.view.progress(), 0);
  EXPECT_FALSE(f.view.label1Visible());
  // The local connection still answers queries after the run.
  EXPECT_TRUE(f.local->query("select 1")->next());
  EXPECT_TRUE(window->run().KVServer().isConnected()) << "the download server was connected for the steps";
}

// When the application server cannot be reached, the gauge is left visible at zero, yet Connect
// stays disabled and the cursor returns to default.
TEST(Run, UnreachableApplicationServerLeavesTheGaugeShownAtZero) {
  WindowFixture f("32010201", kAppServerIni);
  StepScript script = appServerUnreachable();
  auto window = f.showWindow();
  window->setSteps(std::make_unique<ScriptedSteps>(*window, script));
  window->dispatch([&] { window->BitBtnConServerClick(); });
  EXPECT_TRUE(f.view.progressVisible());
  EXPECT_EQ(f.view.progress(), 0);
  EXPECT_FALSE(f.view.connectEnabled());
  EXPECT_EQ(f.view.cursor(), transfer::CursorShape::Default);
}

TEST(Run, ErrorInAStepEndsTheRunWithoutReleasingTheLink) {
  struct Case {
    std::string errorText;
    std::size_t boxes;
  };
  // A socket error text and an unrelated one: only the first shows a message box.
  for (const Case& c : std::vector<Case>{{"Windows socket error: 10061, on API 'connect'", 1}, {"disk full", 0}}) {
    WindowFixture f;
    StepScript script;
    script.throwIn = "DirectUpload";
    script.errorText = c.errorText;
    auto window = f.showWindow();
    window->setSteps(std::make_unique<ScriptedSteps>(*window, script));
    window->dispatch([&] { window->BitBtnConServerClick(); });

    // The throwing step is recorded, then nothing else runs, not even CloseNetworkLink.
    EXPECT_EQ(script.calls, (Calls{"OpenNetworkLink", "DirectDownload", "DirectUpload"}));
    EXPECT_FALSE(window->runCompleted());
    // lastError keeps the thrown text unchanged.
    EXPECT_EQ(window->lastError(), c.errorText);
    EXPECT_EQ(f.view.boxes().size(), c.boxes) << "only a text containing \"socket error\" shows the message";
  }
}

TEST(Run, ASecondClickStartsNoSecondRun) {
  WindowFixture f;
  StepScript script;
  auto window = f.showWindow();
  window->setSteps(std::make_unique<ScriptedSteps>(*window, script));
  window->dispatch([&] { window->BitBtnConServerClick(); });
  const std::size_t lines = f.view.log().size();
  // The second click adds neither step calls nor log lines.
  window->dispatch([&] { window->BitBtnConServerClick(); });
  EXPECT_EQ(script.calls, kDirectAll);
  EXPECT_EQ(f.view.log().size(), lines);
}

}  // namespace
}  // namespace casesync::testing
