// The headless host: show, timer, Connect, destroy, and the outcome that
// becomes the exit status of `casesync run`.
#include <gtest/gtest.h>

#include "transfer/HeadlessRun.h"
#include "fixtures/TableRows.h"
#include "transfer/WindowFixture.h"

namespace casesync::testing {
namespace {

// One way a headless session can end: the configuration, the data set up before the run, the
// answers of the fake steps and the outcome expected.
struct OutcomeCase {
  const char* name;
  std::string ini;
  std::function<void(WindowFixture&)> prepare;
  std::function<void(StepScript&)> script;
  transfer::RunOutcome outcome;
};

TEST(HeadlessRun, OutcomeOfEachWayASessionCanEnd) {
  const auto conforming = [](WindowFixture& f) {
    f.addConformingData();
    // A KvSvr_30 row described 110 lists an enabled level, so showing arms the pre-flight check
    // that the failing-check case relies on.
    fixtures::insertDateFlag(*f.local, {"KvSvr_30", "110", "", "", ""});
  };
  const auto nothing = [](StepScript&) {};
  const std::string ini(kPlainIni);
  const std::vector<OutcomeCase> cases = {
      {"completed", ini, conforming, nothing, transfer::RunOutcome::Completed},
      {"link failed", ini, conforming, [](StepScript& s) { s.linkUp = false; }, transfer::RunOutcome::CompletedWithFailures},
      {"failed check", ini,
       [&](WindowFixture& f) {
         conforming(f);
         // A second child whose code is one character long fails the pre-flight check, so the
         // session closes before any step runs.
         f.exec("insert into child(儿童内码, 儿童编码) values('9', '1')");
       },
       nothing, transfer::RunOutcome::ClosedBeforeRun},
      {"addresses of this computer",
       "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kv\r\n[KvUp]\r\nData Source=127.0.0.1\r\nInitial "
       "Catalog=kv\r\n",
       conforming, nothing, transfer::RunOutcome::ClosedBeforeRun},
      {"error ends the run", ini, conforming, [](StepScript& s) { s.throwIn = "DirectDownload"; },
       transfer::RunOutcome::Interrupted},
      {"application server unreachable", "[AppServer]\r\nSrvConType=1\r\n", conforming,
       [](StepScript& s) { s.appServerReachable = false; }, transfer::RunOutcome::Interrupted},
      {"showing failed", ini + "[AppServer]\r\nMaxCount=x\r\n", conforming, nothing, transfer::RunOutcome::Interrupted},
  };
  // Each case gets a fresh fixture and script, so no calls or rows carry over between cases.
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture f("32010201", c.ini);
    c.prepare(f);
    StepScript script;
    c.script(script);
    // The factory captures script by reference, so the calls the steps record are visible here
    // after the run.
    const transfer::HeadlessResult result = transfer::runHeadless(f.context(), [&](transfer::TFormUpDownChild& window) {
      return std::make_unique<ScriptedSteps>(window, script);
    });
    EXPECT_EQ(result.outcome, c.outcome) << result.error;
    // Ending before the run means no step was called at all.
    if (c.outcome == transfer::RunOutcome::ClosedBeforeRun) {
      EXPECT_TRUE(script.calls.empty());
    }
  }
}

TEST(HeadlessRun, ErrorWhileTheWindowIsCreatedIsReported) {
  // An error of creation goes to the host, not to the window's hook (which
  // is not installed yet).
  class NoShareData final : public host::HostServices {
   public:
    void GetSvrParam(db::ConfiguredConnection&, std::string_view) override {}
    // Throwing here makes creation fail, and the text thrown becomes the result's error unchanged.
    const host::ShareData& GetShareData() const override { throw std::runtime_error("no shared record"); }
    text::LocalDateTime FormatStrToDate(std::string_view) const override { return {}; }
    text::LocalDateTime FormatStrToTime(std::string_view) const override { return {}; }
  };
  WindowFixture f;
  NoShareData host;
  transfer::TFormUpDownChild::Context context = f.context();
  // A copy of the fixture's context with only the host replaced.
  const transfer::TFormUpDownChild::Context withHost{context.local, context.view, host, context.clock, context.hostDir};
  // The factory returns no steps; the expected result comes from creation failing first.
  const transfer::HeadlessResult result = transfer::runHeadless(withHost, [](transfer::TFormUpDownChild&) { return nullptr; });
  EXPECT_EQ(result.outcome, transfer::RunOutcome::Interrupted);
  EXPECT_EQ(result.error, "no shared record");
}

TEST(HeadlessRun, SummaryKeepsTheRunsOwnFailureLinesApartFromTheSteps) {
  WindowFixture f("32010201", kPlainIni);
  f.addConformingData();
  StepScript script;
  script.linkUp = false;
  const transfer::HeadlessResult result = transfer::runHeadless(f.context(), [&](transfer::TFormUpDownChild& window) {
    return std::make_unique<ScriptedSteps>(window, script);
  });
  EXPECT_EQ(result.outcome, transfer::RunOutcome::CompletedWithFailures);
  // The plain configuration has no [AppServer] SrvConType, so the run is in direct mode.
  EXPECT_FALSE(result.appServerMode);
  // The summary holds the failure message without the two leading blanks it carries as a log line.
  EXPECT_EQ(result.summary.failures, std::vector<std::string>{"连接数据库失败，请联系维护人员!"});
  EXPECT_TRUE(result.summary.steps.empty()) << "the scripted steps record nothing";
}

}  // namespace
}  // namespace casesync::testing
