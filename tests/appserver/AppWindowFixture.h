// A case transfer window in application-server mode with a real
// casesync-appserver behind it: the host folder with its configuration file,
// a local SQLite database with the fixture schema, a recording view that can
// act when a given log line appears, a fixed clock and the
// configuration-file host services. One test at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ServerFixture.h"
#include "appserver/AppSrvSession.h"
#include "db/Connection.h"
#include "host/ConfigHostServices.h"
#include "fixtures/CaseGenerator.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"
#include "text/SettableClock.h"
#include "transfer/UpDownChild.h"

namespace casesync::testing {

// Calls `onLog` after recording each message-log line.
class HookedView : public testsupport::RecordingView {
 public:
  void appendLog(const std::string& line) override {
    RecordingView::appendLog(line);
    if (onLog) onLog(line);
  }
  std::function<void(const std::string&)> onLog;
};

class AppWindowFixture {
 public:
  static constexpr const char* kUnit = "32010201";

  explicit AppWindowFixture(std::string unitCode = kUnit, ServerFixture::Options serverOptions = {},
                            const std::filesystem::path& mariaDbServer = {});

  // [AppServer] SrvConType=1 and the running server's address, plus `extra`.
  std::string appServerIni(const std::string& extra = "") const;
  void writeIni(const std::string& utf8);

  // A window created and shown, as the host shows it.
  std::unique_ptr<transfer::TFormUpDownChild> showWindow();
  // A shown window with the production steps: one whole run, as a click.
  std::unique_ptr<transfer::TFormUpDownChild> runOnce();

  // A shown window whose application-server session is connected, and one of
  // the session's steps run as the window's message loop runs a handler.
  struct StepRun {
    std::unique_ptr<transfer::TFormUpDownChild> window;
    std::unique_ptr<appserver::AppSrvSession> session;
  };
  StepRun runStep(void (appserver::AppSrvSession::*step)());

  // A case of the unit, with the given status letter and upload flag.
  fixtures::GeneratedCase makeCase(const std::string& status, const std::string& flag = "0");
  void addLocal(const fixtures::GeneratedCase& c);
  void addServer(const fixtures::GeneratedCase& c);

  std::int64_t localCount(const std::string& sql);
  std::string localText(const std::string& sql);
  std::string serverText(const std::string& sql);
  std::string fileText(const std::string& name) const;  // a host-folder file, GBK read as UTF-8

  ServerFixture server;
  testsupport::TempDir dir{"appwindow"};
  std::unique_ptr<db::Connection> local;
  HookedView view;
  text::SettableClock clock{text::LocalDateTime{2024, 6, 1, 9, 30, 15, 0}};
  host::ConfigHostServices host;
  fixtures::CaseGenerator generator;
};

}  // namespace casesync::testing
