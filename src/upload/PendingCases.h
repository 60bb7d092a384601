// PendingCases: reads the cases the upload has to send from the local Child
// table — the count at the start, then batches of at most MaxCount cases in
// the order of 儿童内码, each resumed after the last case visited.
//
// A batch is copied into memory and its cursor closed before the caller
// writes anything, because the upload marks cases in the same table while it
// works through the batch; memory is bounded by the batch size. Borrows the
// local connection; one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"
#include "upload/CaseRecord.h"

namespace casesync::upload {

struct CaseBatch {
  std::optional<CaseLayout> layout;  // empty for an empty batch
  std::vector<CaseRecord> cases;
};

class PendingCases {
 public:
  PendingCases(db::Connection& local, int batchSize) : local_(local), batchSize_(batchSize) {}

  static std::string countQuery();
  // The batch query text: the resume key travels as an SQL literal.
  static std::string batchQuery(int batchSize, std::string_view resumeKey);

  // Each throws db::Error when the local database cannot answer.
  std::int64_t count();
  CaseBatch nextBatch(std::string_view resumeKey);
  // The case as the local database holds it now (after a merge rewrote it).
  CaseRecord reread(const CaseLayout& layout, std::string_view id);

 private:
  db::Connection& local_;
  int batchSize_;
};

}  // namespace casesync::upload
