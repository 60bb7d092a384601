// UploadStatements: the statements that write one case to the server's Child
// table — the delete of an "X" case, the whole-record insert, and the
// column-by-column update — built from a CaseRecord in the local column order.
//
// Every value between apostrophes goes through the SQL literal routine, the
// case identifier of the where clause included, so no value can change what a
// statement does. Immutable after construction; any thread.
#pragma once

#include <string>
#include <string_view>

#include "upload/CaseRecord.h"

namespace casesync::upload {

class UploadStatements {
 public:
  // uploadStamp: the server time as "YYYY-MM-DD HH:NN:SS.zzz", written into
  // 上传时间 of every case; paddedUnitCode: written into 全程服务内容.
  UploadStatements(std::string uploadStamp, std::string paddedUnitCode);

  static std::string deleteStatement(std::string_view id);
  // Every column, the server copy in step ("F").
  std::string insertStatement(const CaseLayout& layout, const CaseRecord& record) const;
  // Every column, or with `restricted` only the vaccination set; a "D" case
  // carries its letter to the server, every other case "F".
  std::string updateStatement(const CaseLayout& layout, const CaseRecord& record, bool restricted) const;

 private:
  std::string stampLiteral_;
  std::string unitLiteral_;
};

}  // namespace casesync::upload
