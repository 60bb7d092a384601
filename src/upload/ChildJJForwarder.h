// ChildJJForwarder: after a case was written to the server, its child_jj rows
// on the server are replaced by the local ones (delete the case's rows, then
// insert a copy of each local row, column by column in position order). A
// case without local rows leaves the server's rows alone.
//
// Borrows the local connection, KVServer and the upload's log; caches the
// server table's column names for the time of one upload. One thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/ConfiguredConnection.h"
#include "db/Connection.h"

namespace casesync::upload {

class UploadLog;

class ChildJJForwarder {
 public:
  enum class Outcome {
    Done,         // the server holds the local rows, or there were none to send
    ServerFailed, // the server refused part of it; `errors()` and `message()` say why
    LocalFailed,  // the local rows could not be read: the upload must stop
  };

  ChildJJForwarder(db::Connection& local, db::ConfiguredConnection& server, UploadLog& log)
      : local_(local), server_(server), log_(log) {}

  // `id` is the case identifier as read (not trimmed). Class-08 failures are
  // written to the log here; others are left to the caller.
  Outcome ForwardChildJJ(std::string_view id);

  const std::vector<db::ErrorRecord>& errors() const { return errors_; }
  const std::string& message() const { return message_; }

 private:
  std::vector<std::vector<db::Value>> readLocalRows(std::string_view select);
  void replaceOnServer(std::string_view id, const std::vector<std::vector<db::Value>>& rows);

  db::Connection& local_;
  db::ConfiguredConnection& server_;
  UploadLog& log_;
  std::optional<std::vector<std::string>> serverColumns_;
  std::vector<db::ErrorRecord> errors_;
  std::string message_;
};

}  // namespace casesync::upload
