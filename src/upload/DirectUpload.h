// DirectUpload: the upload step of a run in direct mode.
//
// It counts the pending local cases, reads them in batches of MaxCount in the
// order of 儿童内码, and writes each to the server's Child table with one
// statement (a delete before the whole insert of an "X" case; an update for
// "T" and "D", falling back to the whole insert when no server row was
// updated). Around that it keeps the bookkeeping, merges elsewhere cases
// first and replaces the server's child_jj rows of every written case.
//
// Nothing is lost when the line drops or the server refuses a case: a case is
// marked sent locally only after its record and its child_jj rows are on the
// server, so whatever did not complete stays pending for the next upload.
//
// Uses the whole run context: ServerTime, PaddedUnitCode, MaxCount and
// LongUnitCode of the state (reads only), the local connection and KVServer,
// the host services (the "KvUp" server), the log and failure mark, the
// gauge, counter and message pump of the step view, the clock and the host
// folder (the upload error log). One upload per object; user-interface
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace casesync::run {
class RunContext;
}

namespace casesync::upload {

class DirectUpload {
 public:
  explicit DirectUpload(run::RunContext& ctx) : ctx_(ctx) {}
  DirectUpload(const DirectUpload&) = delete;
  DirectUpload& operator=(const DirectUpload&) = delete;

  void run();

 private:
  run::RunContext& ctx_;
};

}  // namespace casesync::upload
