// AppSrvUpLoad: the upload through the application server. Pending cases go
// up in batches of 100: each batch's cases are checked, deleted on the
// server and inserted again from the local rows; the server is then asked
// which of them arrived with this upload's time (AppSrvUpLoadCheck), exactly
// those are marked locally, and the unit's department row records the batch.
// A case the server did not confirm keeps its letters and goes up again in
// a later run, so a broken line loses nothing.
//
// Rejected cases are listed in "ChildIDError.log", verified batches in
// "Updata.log", both in the host program's folder.
//
// The class is one upload; AppSrvUpLoad below is the run's step that makes one.
// Uses from the run context: the state (reads LongUnitCode, ServerTimeText,
// PaddedUnitCode; sets MaxCount to 100), the local connection, the host
// services' date parsers, the log and failure mark, the gauge, Label1, a
// message box and the pump of the step view, the clock, the unit code and the
// host folder. Borrows the context and the link for one call.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appserver/MemDataset.h"
#include "appserver/RemoteDataset.h"
#include "appserver/SocketApp.h"
#include "run/RunContext.h"

namespace casesync::appserver {

class AppServerUpload {
 public:
  static constexpr const char* kRejectedFile = "ChildIDError.log";
  static constexpr const char* kVerifiedFile = "Updata.log";

  AppServerUpload(run::RunContext& ctx, appserver::SocketApp& socketApp);

  void run();
  // Verifies the batch just sent (uploadTime T, id list L without its
  // leading comma) and marks the confirmed cases; true when it verified.
  bool AppSrvUpLoadCheck(const std::string& uploadTime, const std::string& idList);

 private:
  enum class BatchEnd { Next, Closing, Abort };
  BatchEnd sendBatch(const std::string& uploadTime);
  // The server's empty field list and the next local batch into cdsTp; false
  // (logged, the run marked) when either could not be read.
  bool readBatch();
  // Appends a server row for every acceptable case of the batch and lists it
  // in idList_; false when the server's field list cannot take a case.
  bool stageBatch(const std::string& uploadTime);
  // Deletes the listed cases on the server and inserts the staged rows;
  // false when the server refused.
  bool sendStaged(std::int64_t n, const std::string& idList);
  // Fills the row just appended to cdsUpData from local case `r`; throws
  // when the server's field list cannot take it.
  void fillServerRow(std::size_t r, const std::string& uploadTime);
  void reject(std::size_t r, const std::string& prefix);
  // Rows the server refused inside the tolerated insert are rejected cases
  // like any other: a line each in the rejected file, the step failed.
  void reportRefused(const appserver::RemoteDataset::ApplyResult& applied);
  std::string description(std::size_t r) const;

  run::RunContext& ctx_;
  appserver::SocketApp& socketApp_;
  appserver::RemoteDataset cdsUpData_;
  appserver::MemDataset cdsTp_;  // the batch, read from the local database
  std::string lastId_;
  std::string idList_;  // ",'id3','id2','id1'": the newest case first
  std::vector<std::size_t> sent_;  // batch rows of the cases posted, in the order they go to the server
  int batchCounter_ = 0;
};

// The step as the run calls it: one AppServerUpload, run.
void AppSrvUpLoad(run::RunContext& ctx, appserver::SocketApp& socketApp);

}  // namespace casesync::appserver
