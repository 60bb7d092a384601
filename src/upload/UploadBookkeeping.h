// UploadBookkeeping: the records the upload keeps around its server writes —
// the "ChildDown" and "110" date flags in the local Rqbz, the unit's transfer
// status in the server's Department, the local letters and flags of the
// cases, and the entries of refused cases in the upload error log.
//
// Every value between apostrophes goes through the SQL literal routine,
// identifiers and the unit code included. Uses from the run context: local
// statements, KVServer, the clock, the unit code, ServerTime and the failure
// mark; borrows the logs. User-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/Error.h"

namespace casesync::run {
class RunContext;
}

namespace casesync::upload {

class UploadLog;
class UploadErrorLog;

// What the error log and the message log say about a refused case.
struct RefusedCase {
  std::string code;       // 儿童编码
  std::string name;       // 儿童姓名
  std::string birthDate;  // 出生日期, as text
};

class UploadBookkeeping {
 public:
  UploadBookkeeping(run::RunContext& ctx, UploadLog& log, UploadErrorLog& errorLog, std::string uploadStamp);

  // The server time of this run into the "ChildDown" flag; false when the statement failed.
  bool recordDownloadTime();
  // The unit's Department row: today, the number of cases to send, "F". False when it failed.
  bool openTransferStatus(std::int64_t total);
  // The written case becomes "F" with flag "1" ("D" cases stay as they are).
  // False when the local statement failed; the message log says so.
  bool markUploaded(std::string_view id);
  // Two lines to the error log, and the notice to the message log; `errors`
  // is the server's list (form B) or empty, `message` the error's own text (form A).
  void recordRefusedCase(const RefusedCase& c, const std::vector<db::ErrorRecord>& errors, std::string_view message);
  // The end of an upload that visited every pending case. `unsentDeletions`
  // are the "D" cases whose write did not complete: they keep flag "1" so the
  // next upload sends them again.
  void finish(std::int64_t uploaded, std::int64_t total, const std::vector<std::string>& unsentDeletions);
  // The upload stamp into every "110" flag; a failure only marks the run.
  void stampUploadLevels();

  // Runs one statement on the server; true when it ran (any error is swallowed).
  bool ExecServerSql(std::string_view sql);

  static std::string markStatement(std::string_view id);
  static std::string deletionsDoneStatement(const std::vector<std::string>& unsentDeletions);

 private:
  std::string unitCondition() const;

  run::RunContext& ctx_;
  UploadLog& log_;
  UploadErrorLog& errorLog_;
  std::string stamp_;
  bool errorLogFailureShown_ = false;
};

}  // namespace casesync::upload
