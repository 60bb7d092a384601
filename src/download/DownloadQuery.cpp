/*
 * Builds the server's download query as text from the unit's scope. downloadConditions picks the
 * jurisdiction conditions and appends the upload-time condition to each one. downloadQueryText
 * joins them with a resume point on 儿童内码 and, when asked, the location index hints.
 * downloadCountText wraps the finished query so it can be counted. Outside values pass through
 * SqlLiteralBody because the fixed pieces already carry the apostrophes.
 */
#include "download/DownloadQuery.h"

#include "localdb/SqlLiteral.h"

namespace casesync::download {

using localdb::SqlLiteralBody;

namespace {

// Only cases uploaded to the server after our last download qualify.
std::string changedSince(const DownloadScope& scope) {
  return " and (上传时间>'" + SqlLiteralBody(scope.LastDownText) + "') ";
}

// The pattern is escaped once and used for both columns, so a case matches when either its current
// or its former location falls under the pattern.
std::string eitherPositionLike(std::string_view pattern) {
  const std::string p = SqlLiteralBody(pattern);
  return " ((现位置 like '" + p + "') or (原位置 like '" + p + "'))";
}

}  // namespace

DownloadConditions downloadConditions(const DownloadScope& scope) {
  DownloadConditions c;
  if (scope.LongUnitCode && scope.DownType == "1") {
    // Example: padded code "3201020300" with DownType "1" becomes the pattern "32010203%",
    // matching every unit that shares those eight characters.
    c.C1 = eitherPositionLike(scope.PaddedUnitCode.substr(0, 8) + "%") + changedSince(scope);
  } else if (scope.LongUnitCode) {
    // Without the widening, a long code is matched exactly, with one condition per location column
    // so that the two selects of the union stay separate.
    const std::string code = SqlLiteralBody(scope.PaddedUnitCode);
    c.C1 = " (现位置='" + code + "')" + changedSince(scope);
    c.C2 = " (原位置='" + code + "')" + changedSince(scope);
  } else if (scope.PaddedUnitCode == "0000000000") {
    // The national level sees every changed case; only the time condition is left.
    c.C1 = " (上传时间>'" + SqlLiteralBody(scope.LastDownText) + "') ";
  } else {
    c.C1 = eitherPositionLike(scope.UnitCodePattern) + changedSince(scope);
  }
  return c;
}

std::string downloadQueryText(const DownloadConditions& conditions, bool indexed, std::string_view lastId) {
  // The same lower bound is appended to both selects, so a resumed query skips every case up to
  // and including lastId.
  const std::string after = " and 儿童内码>'" + SqlLiteralBody(lastId) + "'";
  std::string sql = indexed ? "Select  * from Child with(index(ix_NowPos)) where " : "Select  * from Child where ";
  sql += conditions.C1 + after;
  if (!conditions.C2.empty()) {
    sql += indexed ? " union Select  * from Child with(index(ix_OriginPos)) where  " : " union Select  * from Child where ";
    sql += conditions.C2 + after;
  }
  return sql;
}

std::string downloadCountText(std::string_view query) {
  return "select count(*) from (" + std::string(query) + ") q";
}

}  // namespace casesync::download
