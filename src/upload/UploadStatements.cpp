/*
 * Builds server Child statements for one case. For each column the layout's role decides between
 * the stamp and unit literals made once in the constructor, the selection bit, a status letter,
 * and the value's own literal. The insert gives values in layout order with no column names, so
 * the layout has to follow the server table's column order.
 */
#include "upload/UploadStatements.h"

#include "localdb/SqlLiteral.h"
#include "localdb/StatusCodes.h"
#include "localdb/ValueLiteral.h"

namespace casesync::upload {

using localdb::SqlLiteral;

namespace {

// A record built by hand may leave `null` empty: its values then all count as present.
std::string plainValue(const CaseLayout& layout, const CaseRecord& record, std::size_t i) {
  const bool isNull = i < record.null.size() && record.null[i];
  return localdb::ValueLiteral(layout.type(i), isNull, record[i]);
}

}  // namespace

UploadStatements::UploadStatements(std::string uploadStamp, std::string paddedUnitCode)
    : stampLiteral_(SqlLiteral(uploadStamp)), unitLiteral_(SqlLiteral(paddedUnitCode)) {}

std::string UploadStatements::deleteStatement(std::string_view id) {
  // The id is used exactly as given, untrimmed, unlike the update's where clause.
  return "delete from child where 儿童内码=" + SqlLiteral(id);
}

std::string UploadStatements::insertStatement(const CaseLayout& layout, const CaseRecord& record) const {
  std::string sql = "insert into child values(";
  sql.reserve(2048);  // one case's values: growing the text step by step costs more than building it
  for (std::size_t i = 0; i < layout.size(); ++i) {
    switch (layout.role(i)) {
      case UploadColumnRole::UploadTime: sql += stampLiteral_; break;
      case UploadColumnRole::Selection: sql += record.selected ? "1" : "0"; break;
      case UploadColumnRole::ServedBy: sql += unitLiteral_; break;
      case UploadColumnRole::Status: sql += "'F'"; break;
      case UploadColumnRole::Plain: sql += plainValue(layout, record, i); break;
    }
    sql += ',';
  }
  // Drops the comma after the last value.
  sql.pop_back();
  sql += ')';
  return sql;
}

std::string UploadStatements::updateStatement(const CaseLayout& layout, const CaseRecord& record,
                                              bool restricted) const {
  std::string sql = "update child set ";
  sql.reserve(4096);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    // A restricted update skips every column outside the layout's restricted set but still ends
    // with the where clause on the id.
    if (restricted && !layout.inRestrictedSet(i)) continue;
    const std::string& name = layout.name(i);
    sql += name;
    sql += '=';
    switch (layout.role(i)) {
      case UploadColumnRole::UploadTime: sql += stampLiteral_; break;
      case UploadColumnRole::Selection: sql += record.selected ? "1" : "0"; break;
      case UploadColumnRole::ServedBy: sql += unitLiteral_; break;
      // The local status is right-trimmed before it is compared with the deleted code, so trailing
      // blanks do not hide a deletion.
      case UploadColumnRole::Status: sql += trimmedRight(record[layout.status]) == localdb::status::Deleted ? "'D'" : "'F'"; break;
      case UploadColumnRole::Plain: sql += plainValue(layout, record, i); break;
    }
    sql += ',';
  }
  sql.pop_back();
  // The id is fully trimmed before quoting.
  sql += " where 儿童内码=" + SqlLiteral(trimmed(record[layout.id]));
  return sql;
}

}  // namespace casesync::upload
