/*
 * Copies one case's child_jj rows from the server to the local database. It selects the rows by
 * 儿童内码, and only when the server returns at least one row does it delete the local rows and insert
 * each server row by position.
 */
#include "download/DownloadChildJJ.h"

#include <vector>

#include "db/RowEditor.h"
#include "localdb/SqlLiteral.h"

namespace casesync::download {

using localdb::SqlLiteral;

std::string childJJSelectSql(std::string_view id) { return "select * from child_jj where 儿童内码 = " + SqlLiteral(id); }

std::string childJJDeleteSql(std::string_view id) { return "delete from child_jj where 儿童内码 = " + SqlLiteral(id); }

void DownloadChildJJ(db::Connection& server, db::Connection& local,
                     const std::function<bool(std::string_view)>& execLocalSql, std::string_view id) {
  auto rows = server.query(childJJSelectSql(id));
  if (!rows->next()) return;
  execLocalSql(childJJDeleteSql(id));
  // Sized once from the server's column count and refilled for each row.
  std::vector<db::Value> values(rows->columnCount());
  do {
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = rows->value(i);
    db::insertRow(local, "child_jj", values);
  } while (rows->next());
}

}  // namespace casesync::download
