// UploadWorld: a unit's local database and its upload server as SQLite files
// in a fresh folder (the host program's folder and the current folder of the
// test), and UploadRun: one window that performs one upload over them, with
// recording and fault-injecting wrappers around both connections, a recording
// view and a fixed clock.
//
// Each run opens its own connections, as each opening of the window does, so a
// connection lost in one run does not carry over into the next. The window's
// KVServer borrows the server wrappers: when it drops a lost connection and
// connects afresh, the wrappers (and what they counted) stay readable.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/HostServices.h"
#include "fixtures/CaseGenerator.h"
#include "support/FaultyConnection.h"
#include "support/RecordingConnection.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"
#include "text/SettableClock.h"
#include "transfer/UpDownChild.h"

namespace casesync::upload::tests {

inline constexpr const char* kUnitCode = "32010201";
inline constexpr const char* kPaddedUnitCode = "3201020100";
// The server time the run's download read; the upload stamps cases with it.
inline constexpr text::LocalDateTime kServerTime{2024, 6, 3, 10, 15, 30, 250};
inline constexpr const char* kUploadStamp = "2024-06-03 10:15:30.250";
// The local clock: Department.对接时间 takes its date.
inline constexpr text::LocalDateTime kLocalTime{2024, 6, 3, 10, 16, 0, 0};

using Row = std::map<std::string, std::string>;  // column -> text (NULL reads empty)

class TestHost : public host::HostServices {
 public:
  host::ShareData share;
  std::string serverConnectionString;
  std::vector<std::string> kindsAsked;
  // The configuration has no section for any kind: GetSvrParam throws, as the host's does.
  bool kindsUnresolved = false;

  void GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) override;
  const host::ShareData& GetShareData() const override { return share; }
  text::LocalDateTime FormatStrToDate(std::string_view text) const override;
  text::LocalDateTime FormatStrToTime(std::string_view text) const override;
};

// How a backend is reached; the ODBC tests supply the SQLite ODBC driver's strings.
struct Backend {
  std::string name;
  std::string (*connectionString)(const std::filesystem::path& file);
};
Backend sqliteBackend();

class UploadWorld {
 public:
  explicit UploadWorld(std::string_view label = "upload", Backend backend = sqliteBackend());
  ~UploadWorld();

  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path localFile() const { return dir() / "local.db"; }
  std::filesystem::path serverFile() const { return dir() / "server.db"; }
  const Backend& backend() const { return backend_; }

  // Inspection and set-up connections, beside the ones the runs use.
  db::Connection& local() { return *local_; }
  db::Connection& server() { return *server_; }

  // A generated case of the unit with the given identifier, letter and flag;
  // its child_jj rows carry the same identifier.
  fixtures::GeneratedCase makeCase(const std::string& id, const std::string& letter, const std::string& flag);
  void addLocal(const fixtures::GeneratedCase& c);
  void addServer(const fixtures::GeneratedCase& c);
  // `count` pending cases with identifiers 10000001, 10000002, … and a mix of letters.
  std::vector<std::string> addPendingCases(int count);

  // A child_jj row of the case, its values made from `seq`.
  std::vector<db::Value> childJJRow(const std::string& id, int seq) const;
  // The case's child_jj rows as texts, in a stable order.
  std::vector<std::vector<std::string>> childJJRows(db::Connection& connection, const std::string& id);

  std::optional<Row> row(db::Connection& connection, const std::string& table, const std::string& id);
  std::optional<Row> localCase(const std::string& id) { return row(local(), "Child", id); }
  std::optional<Row> serverCase(const std::string& id) { return row(server(), "Child", id); }
  std::int64_t count(db::Connection& connection, const std::string& sql);
  Row serverDepartment();
  Row localDateFlag(const std::string& key);
  std::vector<std::string> transferLogLines() const;    // LogDataTrans.log, GBK decoded
  std::vector<std::string> uploadErrorLogLines() const;  // txt/pyxscxzlog.txt

 private:
  testsupport::TempDir dir_;
  Backend backend_;
  std::filesystem::path previousDir_;
  std::unique_ptr<db::Connection> local_;
  std::unique_ptr<db::Connection> server_;
  fixtures::CaseGenerator generator_;
};

// What KVServer finds when it connects again after its line dropped: the
// server as before (a passing fault), or nothing (the line stays down, and
// every later statement of the run meets a failed connection).
enum class Redial { Reaches, Fails };

class UploadRun {
 public:
  explicit UploadRun(UploadWorld& world, int maxCount = 1000, std::string unitCode = kUnitCode,
                     Redial redial = Redial::Reaches);
  ~UploadRun();

  testsupport::FaultyConnection& serverFaults() { return *serverFaults_; }
  testsupport::RecordingConnection& serverStatements() { return *serverStatements_; }
  testsupport::FaultyConnection& localFaults() { return *localFaults_; }
  testsupport::RecordingConnection& localStatements() { return *localStatements_; }
  testsupport::RecordingView& view() { return view_; }
  transfer::TFormUpDownChild& window() { return *window_; }
  TestHost& host() { return host_; }

  // DirectUpload, as the run calls it.
  void upload();

 private:
  testsupport::RecordingView view_;
  TestHost host_;
  text::SettableClock clock_{kLocalTime};
  std::unique_ptr<db::Connection> localReal_;
  testsupport::FaultyConnection* localFaults_ = nullptr;
  std::unique_ptr<testsupport::RecordingConnection> localStatements_;
  testsupport::FaultyConnection* serverFaults_ = nullptr;
  std::unique_ptr<testsupport::RecordingConnection> serverStatements_;
  std::unique_ptr<transfer::TFormUpDownChild> window_;
};

}  // namespace casesync::upload::tests
