/*
 * Builds what the download's merge loop needs for one server case: the column positions, found
 * once per cursor; the local case, looked up by 儿童内码; the log lines; and one update or insert
 * statement for the local Child table. The statement writes the server's columns in the server's
 * order. An insert has no column list and so depends on the local table having the same layout,
 * while an update names each column.
 */
#include "download/DownloadMerge.h"

#include "localdb/SqlLiteral.h"
#include "localdb/StatusCodes.h"
#include "localdb/Tables.h"
#include "localdb/ValueLiteral.h"
#include "text/DateTimeText.h"

namespace casesync::download {

using localdb::SqlLiteral;
using localdb::SqlLiteralBody;
namespace child = localdb::child;

// Positions are looked up once per server cursor, so the per-case code reads each column by
// number.
ServerCaseColumns::ServerCaseColumns(const db::Cursor& server)
    : id(server.column(child::Id)),
      childCode(server.column(child::Code)),
      doses(server.column(child::Vaccinations)),
      formerPlace(server.column(child::OriginalLocation)),
      currentPlace(server.column(child::CurrentLocation)),
      elsewhere(server.column(child::VaccinatedElsewhere)),
      registration(server.column(child::RegistrationState)),
      uniqueCode(server.column(child::UniqueCode)),
      selected(server.column(child::Selected)),
      uploadTime(server.column(child::UploadTime)) {}

std::string localCaseLookupSql(std::string_view id) {
  return "select * from Child where 儿童内码='" + SqlLiteralBody(id) + "'";
}

// Without a local row, the default LocalCase is returned with exists false and empty texts.
// Otherwise status, code, doses and modified date are read from the row, and pending follows from
// the status.
LocalCase lookUpLocalCase(db::Connection& local, std::string_view id, LocalCaseColumns& at) {
  LocalCase found;
  auto row = local.query(localCaseLookupSql(id));
  if (!row->next()) return found;
  found.exists = true;
  found.status = row->text(row->column(child::DataStatus, at.status));
  found.childCode = row->text(row->column(child::Code, at.childCode));
  found.doses = row->text(row->column(child::Vaccinations, at.doses));
  found.modified = row->text(row->column(child::ModifiedDate, at.modified));
  found.pending = localdb::status::isUnsent(found.status);
  return found;
}

bool isMovedOut(const db::Cursor& server, const ServerCaseColumns& cols) {
  return localdb::isMovedOut(server.text(cols.formerPlace), server.text(cols.currentPlace), server.text(cols.elsewhere),
                             server.text(cols.registration));
}

namespace {

std::string localAndServerDetail(const db::Cursor& server, const ServerCaseColumns& cols, const LocalCase& local) {
  return local.childCode + " 本地数据状态：" + local.status + " 本地接种针次：" + local.doses +
         " 服务器接种针次：" + server.text(cols.doses);
}

// A missing date, number or boolean is written as NULL, never as ''. The
// value is read in place: this runs for every column of every case.
void appendValueSql(std::string& sql, const db::Cursor& server, std::size_t i, std::string& scratch) {
  const bool isNull = server.isNull(i);
  localdb::appendValueLiteral(sql, server.columns()[i].type, isNull, server.textView(i, scratch));
}

// The local copy keeps the upload time to the minute only. A text the date
// reader does not know is kept as the server gave it rather than dropped.
std::string uploadTimeToMinute(const std::string& text) {
  // Seconds and fractions are dropped: a parsed time is reformatted and quoted, and a text that
  // does not parse is quoted as it is.
  if (auto t = text::parseDateTime(text)) return "'" + text::formatDateTime("YYYY-MM-DD HH:NN", *t) + "'";
  return SqlLiteral(text);
}

}  // namespace

// Three cases, in this order: a case absent locally is imported, an unsent local case is reported
// as overwritten and to be checked, and any other case is reported as overwritten.
std::string conflictLine(const db::Cursor& server, const ServerCaseColumns& cols, const LocalCase& local) {
  if (!local.exists) return "服务器儿童本地不存在，导入：儿童编码:" + server.text(cols.childCode);
  if (local.pending) return "本地儿童状态为修改，被覆盖，请核对：儿童编码：" + localAndServerDetail(server, cols, local);
  return "本地儿童被覆盖：儿童编码：" + localAndServerDetail(server, cols, local);
}

std::string movedOutLine(const db::Cursor& server, const ServerCaseColumns& cols, const LocalCase& local) {
  return "本地儿童迁出：儿童编码：" + localAndServerDetail(server, cols, local);
}

std::string mergeStatement(const db::Cursor& server, const ServerCaseColumns& cols, const LocalCase& local,
                           bool movedOut) {
  const auto& columns = server.columns();
  std::string scratch;
  // An update becomes "name=value," pairs followed by a where on 儿童内码; an insert becomes a bare
  // value list, because the name lambda adds nothing then.
  std::string sql = local.exists ? "update child set " : "insert into child values(";
  sql.reserve(4096);
  // Appended piece by piece: this runs once per case over every column.
  const auto name = [&](std::size_t i) {
    if (local.exists) sql.append(columns[i].name).push_back('=');
  };
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // A moved-out case has its registration written as 'W'; selected is written as 1 or 0, with
    // NULL counting as 0.
    if (i == cols.registration && movedOut) {
      name(i);
      sql += "'W',";
    } else if (i == cols.selected) {
      name(i);
      sql += !server.isNull(i) && server.boolean(i) ? "1," : "0,";
    } else if (i == cols.uploadTime && local.exists) {
      // An empty upload time leaves the local one as it is.
      const std::string t = server.text(i);
      if (!t.empty()) {
        name(i);
        sql += uploadTimeToMinute(t);
        sql += ',';
      }
    } else {
      // Every other column, and the upload time on an insert, is written as the server's value
      // literal.
      name(i);
      appendValueSql(sql, server, i, scratch);
      sql += ',';
    }
  }
  if (sql.back() == ',') sql.pop_back();
  // An update of columns A and B ends as "update child set A='x',B=1 where 儿童内码='id'" once the
  // trailing comma is dropped.
  if (local.exists)
    sql += " where 儿童内码='" + SqlLiteralBody(server.text(cols.id)) + "'";
  else
    sql += ")";
  return sql;
}

}  // namespace casesync::download
