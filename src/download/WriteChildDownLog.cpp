/*
 * Builds the ChildDownLog insert for one downloaded case. Both identifiers go in as escaped
 * literals, the time comes from the local database's GETDATE() in style 21, and the two flags are
 * written as the digit 1 or 0.
 */
#include "download/WriteChildDownLog.h"

#include "localdb/SqlLiteral.h"

namespace casesync::download {

std::string childDownLogSql(std::string_view uniqueCode, std::string_view id, bool overwrote, bool hadPendingChanges) {
  // Built in one buffer: this runs once per downloaded case.
  std::string sql = "insert into ChildDownLog(唯一码,儿童内码,下载时间,下载类型,覆盖本地,是否显示,数据来源,备注)values(";
  sql.reserve(sql.size() + uniqueCode.size() + id.size() + 64);
  localdb::appendSqlLiteral(sql, uniqueCode);
  sql += ',';
  localdb::appendSqlLiteral(sql, id);
  sql += ",CONVERT(VARCHAR(23),GETDATE(),21),'1',";
  sql += overwrote ? '1' : '0';
  sql += ',';
  sql += hadPendingChanges ? '1' : '0';
  sql += ",'1','')";
  return sql;
}

}  // namespace casesync::download
