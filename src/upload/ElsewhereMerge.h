// ElsewhereMerge: before a case vaccinated elsewhere is sent for the first
// time, the server's copy of it is brought into the local record — the
// server's registration, family and contact columns replace the local ones
// (and the location columns for area class "998"), and every dose both copies
// list takes the server's per-dose details. The merged record is written to
// the local Child table; the upload then sends what the local table holds.
//
// Borrows the local connection and KVServer; one thread.
#pragma once

#include <string_view>

#include "db/ConfiguredConnection.h"
#include "db/Connection.h"
#include "upload/CaseRecord.h"

namespace casesync::upload {

class ElsewhereMerge {
 public:
  ElsewhereMerge(db::Connection& local, db::ConfiguredConnection& server) : local_(local), server_(server) {}

  // True when the local record was rewritten (the server has the case);
  // false when the server has no copy and nothing changed. Throws when the
  // server copy cannot be read or the local record cannot be written.
  bool MergeElsewhereCase(const CaseLayout& layout, const CaseRecord& record);

 private:
  db::Connection& local_;
  db::ConfiguredConnection& server_;
};

}  // namespace casesync::upload
