/*
 * Copies one case's child_jj rows from the local database to the server. readLocalRows copies
 * every value out of its cursor. replaceOnServer then deletes the case's server rows and inserts
 * each local row under the server's column names, matched by position. ForwardChildJJ runs the two
 * in that order and turns a failure of either into an outcome. It keeps the error records and
 * message for the caller and logs a lost connection.
 */
#include "upload/ChildJJForwarder.h"

#include "db/RowEditor.h"
#include "localdb/SqlLiteral.h"
#include "upload/FailureClassifier.h"
#include "upload/UploadLog.h"

namespace casesync::upload {

std::vector<std::vector<db::Value>> ChildJJForwarder::readLocalRows(std::string_view select) {
  std::vector<std::vector<db::Value>> rows;
  // The cursor is local to this method, so it is gone before any server statement runs.
  auto cursor = local_.query(select);
  while (cursor->next()) {
    std::vector<db::Value> row;
    row.reserve(cursor->columnCount());
    for (std::size_t i = 0; i < cursor->columnCount(); ++i) row.push_back(cursor->value(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

void ChildJJForwarder::replaceOnServer(std::string_view id, const std::vector<std::vector<db::Value>>& rows) {
  db::Connection& server = server_.get();
  // The id goes into the literal exactly as passed, untrimmed.
  server.execute("delete from child_jj where 儿童内码 = " + localdb::SqlLiteral(id));
  // Fetched on first use and reused for the forwarder's lifetime, so the server table's layout is
  // read once.
  if (!serverColumns_) {
    serverColumns_.emplace();
    for (const auto& c : server.tableColumns("child_jj")) serverColumns_->push_back(c.name);
  }
  // Values go to the server column at the same position, as the two tables
  // are meant to share their layout; a local row wider than the server's
  // table cannot be placed and fails like any refused insert.
  for (const auto& row : rows) {
    if (row.size() > serverColumns_->size()) {
      std::string msg = "the server's child_jj has " + std::to_string(serverColumns_->size()) +
                        " columns, the local one " + std::to_string(row.size());
      throw db::Error(msg, {db::ErrorRecord{"21S01", msg, 0}});
    }
    // Only the first row.size() names are used: a 5-value local row against a 7-column server
    // table fills the server's first five columns.
    std::vector<std::string> names(serverColumns_->begin(), serverColumns_->begin() + row.size());
    db::insertRow(server, "child_jj", names, row);
  }
}

ChildJJForwarder::Outcome ChildJJForwarder::ForwardChildJJ(std::string_view id) {
  // Cleared on every call, so errors() and message() describe only the latest case.
  errors_.clear();
  message_.clear();
  std::vector<std::vector<db::Value>> rows;
  try {
    rows = readLocalRows("select * from child_jj where 儿童内码 = " + localdb::SqlLiteral(id));
  } catch (const std::exception& e) {
    errors_ = errorListOf(e);
    message_ = e.what();
    // Only a lost connection is logged here; any other local error just yields LocalFailed.
    if (auto* lost = findConnectionFailure(errors_)) log_.memoFailure("  无法连接本地数据库,退出上传,出错描述:" + lost->description);
    return Outcome::LocalFailed;
  }
  // With no local rows the server is not touched, so its rows for this case stay.
  if (rows.empty()) return Outcome::Done;

  try {
    replaceOnServer(id, rows);
    return Outcome::Done;
  } catch (const std::exception& e) {
    errors_ = errorListOf(e);
    message_ = e.what();
    if (auto* lost = findConnectionFailure(errors_)) log_.memoFailure("  无法连接服务器,退出上传,出错描述:" + lost->description);
    return Outcome::ServerFailed;
  }
}

}  // namespace casesync::upload
