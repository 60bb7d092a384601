// ForwardWorld: a unit's local database and its further server levels as
// SQLite files in one host folder, each level named in INI/KVINI.ini by its
// Rqbz key the way the host's services resolve it, and ForwardRun: one window
// that walks the levels once, at a time the test chooses.
//
// Both the local connection and every level connection pass through a
// FaultyConnection, so a test can make any statement fail the way a server
// or the local database does. Owned by the test; one thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ConfigHostServices.h"
#include "fixtures/CaseGenerator.h"
#include "support/FaultyConnection.h"
#include "support/OneResultConnection.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"
#include "text/SettableClock.h"
#include "transfer/UpDownChild.h"

namespace casesync::upload::forwardtests {

// Column -> text; nullopt for NULL.
using Row = std::map<std::string, std::optional<std::string>>;

class ForwardWorld {
 public:
  ForwardWorld();

  const std::filesystem::path& dir() const { return dir_.path(); }
  db::Connection& local() { return *local_; }

  // A level database with the server schema and its Rqbz row. With
  // `reachable` false the configuration names a file in a folder that does
  // not exist, so connecting fails.
  db::Connection& addLevel(const std::string& key, const std::string& description, const std::string& date,
                           const std::string& time, bool reachable = true);
  db::Connection& level(const std::string& key) { return *levels_.at(key); }
  // Further sections of INI/KVINI.ini, written before the levels' own.
  void setOtherSettings(std::string ini) {
    otherSettings_ = std::move(ini);
    writeIni();
  }

  // A generated case of the unit, changed locally at `modified` ("YYYY-MM-DD HH:MM:SS.zzz").
  fixtures::GeneratedCase makeCase(const std::string& id, const std::string& modified);
  void addLocal(const fixtures::GeneratedCase& c);

  std::optional<Row> caseOn(db::Connection& connection, const std::string& id);
  std::int64_t count(db::Connection& connection, const std::string& sql);
  // 发生日期 and 发生时间 of a Rqbz row.
  std::pair<std::string, std::string> levelTimeOf(const std::string& key);

  // Faults for the next runs: the level's connection (once made) is handed
  // to `arm` before the forwarding uses it.
  void onLevelConnection(const std::string& key, std::function<void(testsupport::FaultyConnection&)> arm) {
    levelFaults_[key] = std::move(arm);
  }

 private:
  friend class LevelHost;
  void writeIni();

  testsupport::TempDir dir_{"forward"};
  std::unique_ptr<db::Connection> local_;
  std::map<std::string, std::unique_ptr<db::Connection>> levels_;
  std::vector<std::pair<std::string, bool>> iniLevels_;  // key, reachable
  std::string otherSettings_;
  std::map<std::string, std::function<void(testsupport::FaultyConnection&)>> levelFaults_;
  fixtures::CaseGenerator generator_;
};

// The host's services over the world's configuration file, with the world's
// level faults put between each level and the forwarding.
class LevelHost final : public host::HostServices {
 public:
  explicit LevelHost(ForwardWorld& world);
  void GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) override;
  const host::ShareData& GetShareData() const override { return config_.GetShareData(); }
  text::LocalDateTime FormatStrToDate(std::string_view text) const override { return config_.FormatStrToDate(text); }
  text::LocalDateTime FormatStrToTime(std::string_view text) const override { return config_.FormatStrToTime(text); }

  std::vector<std::string> kindsAsked;

 private:
  ForwardWorld& world_;
  host::ConfigHostServices config_;
};

// The recording view, with something that happens while the window lets
// pending messages run (another workstation at work, the clock moving on).
class HookedView final : public testsupport::RecordingView {
 public:
  void processMessages() override {
    RecordingView::processMessages();
    if (onProcessMessages) onProcessMessages();
  }
  std::function<void()> onProcessMessages;
};

class ForwardRun {
 public:
  ForwardRun(ForwardWorld& world, const text::LocalDateTime& now);

  HookedView& view() { return view_; }
  text::SettableClock& clock() { return clock_; }
  testsupport::FaultyConnection& localFaults() { return localFaults_; }
  transfer::TFormUpDownChild& window() { return *window_; }
  LevelHost& host() { return host_; }

  // ForwardToServerLevels, as the run calls it.
  void forward();

  // The log without its timestamps ("YYYY-MM-DD HH:NN:SS" is 19 bytes),
  // empty lines kept: the texts the user reads.
  std::vector<std::string> texts() const;

 private:
  HookedView view_;
  LevelHost host_;
  text::SettableClock clock_;
  // The host's connection allows one open result at a time.
  testsupport::OneResultConnection localOneResult_;
  testsupport::FaultyConnection localFaults_;
  std::unique_ptr<transfer::TFormUpDownChild> window_;
};

}  // namespace casesync::upload::forwardtests
