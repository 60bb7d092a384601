// A case transfer window on two fixture SQLite databases (the unit's local
// one and the upper-level server), with recording and fault-injecting
// wrappers on both connections, a recording view and a fixed clock, for the
// download tests. Each harness works in its own folder, which is also the
// current folder while it lives (the transfer log is written there).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "fixtures/CaseGenerator.h"
#include "support/FaultyConnection.h"
#include "support/FixedHost.h"
#include "support/OneResultConnection.h"
#include "support/RecordingConnection.h"
#include "support/RecordingView.h"
#include "text/SettableClock.h"
#include "transfer/UpDownChild.h"

namespace casesync::download::tests {

using Row = std::map<std::string, std::string>;

struct HarnessOptions {
  std::string unitCode = "32010201";
  bool serverIndexes = true;
  std::string iniText;  // content of INI/KVINI.ini; none when empty
};

class Harness {
 public:
  explicit Harness(const std::string& name, HarnessOptions options = {});
  ~Harness();

  transfer::TFormUpDownChild& form() { return *form_; }
  testsupport::RecordingView& view() { return view_; }
  db::Connection& localDb() { return *localReal_; }
  db::Connection& serverDb() { return *serverReal_; }
  testsupport::FaultyConnection& localFaults() { return *localFaulty_; }
  testsupport::FaultyConnection& serverFaults() { return *serverFaulty_; }
  testsupport::RecordingConnection& serverRecord() { return *serverRecording_; }
  const std::filesystem::path& dir() const { return dir_; }

  void putServerCase(const fixtures::GeneratedCase& c);
  void putLocalCase(const fixtures::GeneratedCase& c);

  // The rows of a query as column name → text.
  static std::vector<Row> rows(db::Connection& connection, const std::string& sql);
  // "LogDataTrans.log" as UTF-8 lines; empty when the file is missing.
  std::vector<std::string> transferLog() const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path previousDir_;
  std::unique_ptr<db::Connection> localReal_;
  std::unique_ptr<db::Connection> serverReal_;
  std::unique_ptr<testsupport::OneResultConnection> localOneResult_;
  std::unique_ptr<testsupport::FaultyConnection> localFaulty_;
  std::unique_ptr<testsupport::RecordingConnection> localRecording_;
  testsupport::FaultyConnection* serverFaulty_ = nullptr;
  testsupport::RecordingConnection* serverRecording_ = nullptr;
  testsupport::RecordingView view_;
  std::unique_ptr<testsupport::FixedHost> host_;
  text::SettableClock clock_{text::LocalDateTime{2024, 6, 1, 10, 0, 0, 0}};
  std::unique_ptr<transfer::TFormUpDownChild> form_;
};

// The unit-code fields of the window as showing it derives them.
void setUnit(transfer::TFormUpDownChild& form, const std::string& unitCode);

}  // namespace casesync::download::tests
