// UploadLog: where the upload reports — the window's message log and the
// transfer log "LogDataTrans.log" that the upload keeps from its start and
// saves at every ending (the owner calls save()).
//
// Uses the run context's message log and timestamp; owns the transfer log's
// lines. User-interface thread.
#pragma once

#include <string>
#include <string_view>

#include "run/TransferLog.h"

namespace casesync::run {
class RunContext;
}

namespace casesync::upload {

class UploadLog {
 public:
  explicit UploadLog(run::RunContext& ctx) : ctx_(ctx) {}

  // Timestamped line to the message log and to the transfer log.
  void both(std::string_view text);
  // Timestamped line to the message log only.
  void memo(std::string_view text);
  // Timestamped line to the transfer log only.
  void file(std::string_view text);
  // The same for a line that reports a failure: it joins the run's summary too.
  void bothFailure(std::string_view text);
  void memoFailure(std::string_view text);
  // A line without timestamp.
  void memoNote(std::string_view line);
  void fileLine(std::string line) { transfer_.add(std::move(line)); }

  // Replaces "LogDataTrans.log" in the current folder and empties the list.
  bool save() { return transfer_.save(); }
  const run::TransferLog& transfer() const { return transfer_; }

 private:
  run::RunContext& ctx_;
  run::TransferLog transfer_;
};

}  // namespace casesync::upload
