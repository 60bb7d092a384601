// HostFolder: a host program's folder for whole synchronisation runs —
// INI/KVINI.ini, txt/, the unit's local.db and the county's server.db built
// from the fixture schemas — and runs of the shipped steps on it, with every
// statement that reaches a database kept for inspection.
//
// The folder is the current folder while the object lives, since a run
// writes its files ("LogDataTrans.log", …) there. Owns the folder and its
// own connections to both databases; the run's server connections are opened
// from the configuration, as in production, and wrapped so that their
// statements are kept. One thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"
#include "transfer/HeadlessRun.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"

namespace casesync::hostile {

class HostFolder {
 public:
  explicit HostFolder(std::string_view label, std::string unitCode = "32010201");
  ~HostFolder();
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  const std::string& unitCode() const { return unitCode_; }
  db::Connection& local() { return *local_; }
  db::Connection& server() { return *server_; }

  // INI/KVINI.ini with the given lines, ended by CR LF as the host writes them.
  void writeIni(std::string_view text) const;
  // The direct-mode configuration: upload and download on server.db.
  static std::string directIni();

  // One run of the shipped steps, as `casesync run` performs it.
  transfer::HeadlessResult run(testsupport::RecordingView& view);

  // Every statement sent to the local database or to a server so far, in
  // order, as sent (before any rewriting for SQLite).
  const std::vector<std::string>& statements() const { return *statements_; }
  // `connection` with its statements kept in statements() too: for a
  // server's own connection, such as the application server's.
  std::unique_ptr<db::Connection> logged(std::unique_ptr<db::Connection> connection) const;

  // A file below the folder as bytes; empty when it does not exist.
  std::string readFile(const std::filesystem::path& relative) const;

 private:
  testsupport::TempDir dir_;
  std::filesystem::path previousDir_;
  std::string unitCode_;
  std::shared_ptr<std::vector<std::string>> statements_;
  std::unique_ptr<db::Connection> local_;
  std::unique_ptr<db::Connection> server_;
};

// The statement with every string literal's inside replaced by "?": the
// statement's shape, which no value may change.
std::string statementShape(std::string_view sql);

// Where `marker` occurs in `sql` outside a string literal (in a name, a
// keyword, a comment), or an empty text when it occurs only inside literals.
std::string markerOutsideLiterals(std::string_view sql, std::string_view marker);

}  // namespace casesync::hostile
