#include "download/WriteChildDownLog.h"

#include "localdb/SqlLiteral.h"

namespace casesync::download {

using localdb::SqlLiteral;

std::string childDownLogSql(std::string_view uniqueCode, std::string_view id, bool overwrote, bool hadPendingChanges) {
  return "insert into ChildDownLog(唯一码,儿童内码,下载时间,下载类型,覆盖本地,是否显示,数据来源,备注)values(" +
         SqlLiteral(uniqueCode) + "," + SqlLiteral(id) + ",CONVERT(VARCHAR(23),GETDATE(),21)" + "," + "'1'" + "," +
         (overwrote ? "1" : "0") + "," + (hadPendingChanges ? "1" : "0") + "," + "'1'" + "," + "''" + ")";
}

}  // namespace casesync::download
