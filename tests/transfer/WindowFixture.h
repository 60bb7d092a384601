// A host folder, a local SQLite database with the fixture schema, a recording
// view, a fixed clock and the configuration-file host services: what a case
// transfer window needs around it in a test. ScriptedSteps stands in for the
// run's steps and records the order in which the run calls them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"
#include "host/ConfigHostServices.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"
#include "text/SettableClock.h"
#include "transfer/RunSteps.h"
#include "transfer/UpDownChild.h"

namespace casesync::testing {

// The configuration most tests start from: direct mode, the local database
// and the servers on different database names, a reachable download server.
inline constexpr std::string_view kPlainIni =
    "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kvlocal\r\n"
    "[KvUp]\r\nData Source=10.1.2.3\r\nInitial Catalog=kvserver\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n"
    "[KvDown]\r\nData Source=10.1.2.3\r\nInitial Catalog=kvserver\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n";

class WindowFixture {
 public:
  explicit WindowFixture(std::string unitCode = "32010201", std::string_view ini = kPlainIni);

  // Writes INI/KVINI.ini in GBK, as Windows tools leave it.
  void writeIni(std::string_view utf8);
  std::string readIni() const;  // as UTF-8
  // The local database's standard rows: the vaccine table and one case.
  void addConformingData();
  void exec(std::string_view sql) { local->execute(sql); }

  transfer::TFormUpDownChild::Context context();
  // Created (FormCreate ran), not shown.
  std::unique_ptr<transfer::TFormUpDownChild> createWindow();
  // Created and shown through the window's own dispatch, as a message loop shows it.
  std::unique_ptr<transfer::TFormUpDownChild> showWindow();

  testsupport::TempDir dir{"transfer"};
  std::unique_ptr<db::Connection> local;
  testsupport::RecordingView view;
  text::SettableClock clock{text::LocalDateTime{2024, 6, 1, 9, 30, 15, 0}};
  host::ConfigHostServices host;
};

// What the fake steps did and what they answer.
struct StepScript {
  bool linkUp = true;                 // OpenNetworkLink's result
  bool appServerReachable = true;     // ConnectAppSrv's result
  bool downloadFails = false;         // the direct download clears UploadAllowed, as a failed one does
  std::string throwIn;                // a step that raises instead of returning
  std::string errorText = "boom";     // what it raises
  std::vector<std::string> calls;     // in order
};

class ScriptedSteps final : public transfer::RunSteps {
 public:
  ScriptedSteps(transfer::TFormUpDownChild& window, StepScript& script) : w_(window), s_(script) {}

  bool OpenNetworkLink() override { return call("OpenNetworkLink", s_.linkUp); }
  bool CloseNetworkLink() override { return call("CloseNetworkLink", true); }
  void DirectDownload() override {
    call("DirectDownload", true);
    if (s_.downloadFails) w_.run().state.UploadAllowed = false;
  }
  void DirectUpload() override { call("DirectUpload", true); }
  void ForwardToServerLevels() override { call("ForwardToServerLevels", true); }
  bool ConnectAppSrv() override { return call("ConnectAppSrv", s_.appServerReachable); }
  void AppSrvDownLoad() override { call("AppSrvDownLoad", true); }
  void AppSrvUpLoad() override { call("AppSrvUpLoad", true); }
  void CloseSocketApp() override { call("CloseSocketApp", true); }
  bool CloseNetworkLinkApp() override { return call("CloseNetworkLinkApp", true); }

 private:
  bool call(const std::string& name, bool result);

  transfer::TFormUpDownChild& w_;
  StepScript& s_;
};

}  // namespace casesync::testing
