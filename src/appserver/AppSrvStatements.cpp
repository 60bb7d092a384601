/*
 * Builds each statement as text, passing every embedded value through the SQL literal routines;
 * nothing is executed here.
 */
#include "appserver/AppSrvStatements.h"

#include "localdb/SqlLiteral.h"

namespace casesync::appserver {

using localdb::SqlLiteral;
using localdb::SqlLiteralBody;

namespace {
// Returns empty when from lies past the end; substr clamps a count beyond the end, so a short text
// gives a shorter part.
std::string part(std::string_view text, std::size_t from, std::size_t count) {
  if (from >= text.size()) return {};
  return std::string(text.substr(from, count));
}
}  // namespace

std::string uploadBatchQuery(int maxCount, std::string_view lastId) {
  // The first batch passes an empty lastId, which gives the bound 儿童内码>''.
  return "SELECT top " + std::to_string(maxCount) + " * FROM Child where (数据状态 IN ('T','X')" +
         " OR (数据状态='D' AND 上传标志='1')) AND (儿童内码>'" + SqlLiteralBody(lastId) + "') ORDER by 儿童内码";
}

// SqlLiteral supplies the apostrophes here, unlike SqlLiteralBody used elsewhere.
std::string idListEntry(std::string_view id) { return "," + SqlLiteral(id); }

std::string deleteBatchStatement(std::string_view idList) {
  return "DELETE CHILD WHERE 儿童内码 IN(" + std::string(idList) + ")";
}

std::string verifyQuery(std::string_view uploadTime, std::string_view idList, std::string_view paddedUnitCode) {
  return "SELECT 儿童内码 FROM Child WHERE 上传时间 = '" + SqlLiteralBody(uploadTime) + "' AND 现位置 = '" +
         SqlLiteralBody(paddedUnitCode) + "' AND 儿童内码 IN (" + std::string(idList) + ")";
}

std::string localCaseQuery(std::string_view id) {
  return "SELECT * FROM Child WHERE 儿童内码='" + SqlLiteralBody(id) + "'";
}

std::string markUploadedStatement(std::string_view id) {
  return "UPDATE Child SET 上传标志='1',数据状态='F' where  儿童内码 = '" + SqlLiteralBody(id) + "'";
}

std::string markDeleteSettledStatement(std::string_view id) {
  // The status condition leaves untouched a case that is no longer 'D'.
  return "UPDATE Child SET 上传标志='9' WHERE 数据状态='D' AND 儿童内码 = '" + SqlLiteralBody(id) + "'";
}

std::string uploadDateFlagStatement(std::string_view uploadTime) {
  // Only updates: when there is no ChildDown row nothing is written, unlike the download flag
  // statement below.
  return "Update Rqbz set 发生日期='" + SqlLiteralBody(datePartOf(uploadTime)) + "',发生时间='" +
         SqlLiteralBody(timePartOf(uploadTime)) + "',最新下载='1' where 日期标志='ChildDown'";
}

// An Oracle PL/SQL block that counts the unit's rows first, so one statement either updates or
// inserts; the unit code fills both 基本编码 and 现在编码.
std::string departmentBlock(std::string_view unitCode, std::int64_t batchSize) {
  const std::string uc = SqlLiteralBody(unitCode);
  const std::string n = std::to_string(batchSize);
  std::string s;
  s += "DECLARE    nCount Integer;  BEGIN    SELECT COUNT(*) INTO nCount FROM department WHERE  基本编码= '";
  s += uc;
  s += "';";
  s += " IF (nCount)>0  THEN ";
  s += "\t UPDATE  department SET 传输情况 ='";
  s += n;
  s += "',";
  s += "       状态 = 'F' WHERE 基本编码= '";
  s += uc;
  s += "';";
  s += " ELSE  ";
  s += "\t INSERT INTO department(基本编码,现在编码,传输情况,状态) VALUES ('";
  s += uc;
  s += "','";
  s += uc;
  s += "','";
  s += n;
  s += "','F') ;";
  s += " END IF;";
  s += " END;";
  return s;
}

// Example: a 23-character time text keeps its first 16 characters plus ":00"; an empty text gives
// just ":00".
std::string uploadTimeFrom(std::string_view timeText) { return part(timeText, 0, 16) + ":00"; }

std::string downloadPageCommand(bool longUnitCode, std::string_view paddedUnitCode, std::string_view unitCodePattern,
                                std::string_view lowerBound, std::string_view lastId) {
  const std::string bound = SqlLiteralBody(lowerBound);
  const std::string last = SqlLiteralBody(lastId);
  std::string c;
  // A long unit code matches any location that starts with its first 8 characters; otherwise the
  // pattern is used as given.
  if (longUnitCode) {
    const std::string unit8 = SqlLiteralBody(part(paddedUnitCode, 0, 8));
    c = " and ((现位置 like '" + unit8 + "%') or (原位置 like '" + unit8 + "%'))";
    c += " and (上传时间>'" + bound;
    c += lastId.empty() ? std::string("') ORDER BY 儿童内码") : "') AND 儿童内码>'" + last + "'  ORDER BY 儿童内码";
  } else {
    const std::string pattern = SqlLiteralBody(unitCodePattern);
    c = " and ((现位置 like '" + pattern + "') or (原位置 like '" + pattern + "'))";
    c += " and (上传时间>'" + bound + "') ";
    c += lastId.empty() ? std::string(" ORDER BY 儿童内码") : " AND 儿童内码>'" + last + "'  ORDER BY 儿童内码";
  }
  // Each branch starts with " and" so the conditions join the same way; erasing four characters
  // leaves a bare WHERE clause.
  c.erase(0, 4);  // the leading " and"
  // Oracle applies rownum before ORDER BY within one query, so the ordered subquery is what makes
  // the 100 rows the lowest identifiers after lastId.
  return "SELECT * FROM (SELECT * FROM Child WHERE " + c + ") WHERE rownum<=100 ";
}

std::string datePartOf(std::string_view timeText) { return part(timeText, 0, 10); }
// A time text without milliseconds, 19 characters long, gives an 8-character time part.
std::string timePartOf(std::string_view timeText) { return part(timeText, 11, 12); }

std::string downloadDateFlagStatement(std::string_view serverTimeText) {
  const std::string d = SqlLiteralBody(datePartOf(serverTimeText));
  const std::string t = SqlLiteralBody(timePartOf(serverTimeText));
  std::string s;
  // A T-SQL IF that updates the ChildDown row when it exists and otherwise inserts it with its
  // description.
  s += "IF (SELECT COUNT(*) FROM  Rqbz WHERE 日期标志='ChildDown')>0  BEGIN      UPDATE Rqbz SET 发生日期='";
  s += d;
  s += "',发生时间='";
  s += t;
  s += "',最新下载='1' WHERE 日期标志='ChildDown' ";
  s += " END  ";
  s += " ELSE  ";
  s += " BEGIN  ";
  s += "\tINSERT INTO Rqbz(日期标志,标志描述,发生日期,发生时间,最新下载) VALUES('";
  s += "ChildDown','儿童个案下载时间','";
  s += d;
  s += "','";
  s += t;
  s += "','1')";
  s += " END ";
  return s;
}

}  // namespace casesync::appserver
