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
// Borrows the window and its link for one call. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appserver/MemDataset.h"
#include "appserver/RemoteDataset.h"
#include "appserver/SocketApp.h"
#include "transfer/UpDownChild.h"

namespace casesync {

class AppSrvUpload {
 public:
  static constexpr const char* kRejectedFile = "ChildIDError.log";
  static constexpr const char* kVerifiedFile = "Updata.log";

  AppSrvUpload(TFormUpDownChild& form, appserver::SocketApp& socketApp);

  void AppSrvUpLoad();
  // Verifies the batch just sent (uploadTime T, id list L without its
  // leading comma) and marks the confirmed cases; true when it verified.
  bool AppSrvUpLoadCheck(const std::string& uploadTime, const std::string& idList);

 private:
  enum class BatchEnd { Next, Closing, Abort };
  BatchEnd sendBatch(const std::string& uploadTime);
  // Fills the row just appended to cdsUpData from local case `r`; throws
  // when the server's field list cannot take it.
  void fillServerRow(std::size_t r, const std::string& uploadTime);
  void reject(std::size_t r, const std::string& prefix);
  // Rows the server refused inside the tolerated insert are rejected cases
  // like any other: a line each in the rejected file, the step failed.
  void reportRefused(const appserver::RemoteDataset::ApplyResult& applied);
  std::string description(std::size_t r) const;

  TFormUpDownChild& form_;
  appserver::SocketApp& socketApp_;
  appserver::RemoteDataset cdsUpData_;
  appserver::MemDataset cdsTp_;  // the batch, read from the local database
  std::string lastId_;
  std::string idList_;  // ",'id3','id2','id1'": the newest case first
  std::vector<std::size_t> sent_;  // batch rows of the cases posted, in the order they go to the server
  int batchCounter_ = 0;
};

// The step as the run calls it.
void AppSrvUpLoad(TFormUpDownChild& form, appserver::SocketApp& socketApp);

}  // namespace casesync
