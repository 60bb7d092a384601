// The SQLite implementation of db::Connection (public factory: SqliteConnection.h).
//
// Every statement text goes through the T-SQL planner: plain statements run
// one after the other, an IF … ELSE batch runs its condition query first and
// then the chosen branch. The connection owns or borrows its sqlite3 handle
// (SqliteHandles.h) and keeps the error list of its last operation; cursors
// it hands out report their own failures into that list as well, so they
// must not outlive it. Statements run with bound values are prepared once
// per text and kept (a bounded few), reset after each run so they hold no
// lock. One thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/Connection.h"
#include "db/sqlite/DatabaseFileWatch.h"
#include "db/sqlite/SqliteHandles.h"

namespace casesync::db::sqlite {

class SqliteBackend final : public Connection {
 public:
  explicit SqliteBackend(SqliteDatabase db);

  // False once closed, and once the database file was found deleted or moved.
  bool isConnected() const override { return db_.get() != nullptr && !lost_; }
  void close() noexcept override {
    kept_.clear();
    db_.reset();
  }

  std::int64_t execute(std::string_view sql) override;
  std::int64_t execute(std::string_view sql, const std::vector<Value>& params) override;
  std::unique_ptr<Cursor> query(std::string_view sql) override;
  std::unique_ptr<Cursor> query(std::string_view sql, const std::vector<Value>& params) override;
  const std::vector<ErrorRecord>& errors() const override { return errors_; }
  std::vector<ColumnInfo> tableColumns(std::string_view table) override;
  std::string dbmsName() const override { return "SQLite"; }

  // Records the connection's current SQLite error as the error list and
  // throws it. Used by cursors when a later row fails.
  [[noreturn]] void failWithSqliteError(int resultCode);

 private:
  template <class F>
  auto guarded(F&& operation);
  // The open handle; throws when the connection is closed or was lost.
  sqlite3* handle();
  // handle() after asking whether the file was deleted or moved: called once
  // at the start of every operation, not again by the steps inside it.
  sqlite3* checkedHandle();
  [[noreturn]] void fail(std::vector<ErrorRecord> records);

  // Prepares the first statement of `sql`; `rest` receives the unparsed tail.
  SqliteStatement prepare(std::string_view sql, std::string_view* rest = nullptr);
  // One statement with its parameters bound; throws when the text holds more.
  SqliteStatement prepareBound(std::string_view sql, const std::vector<Value>& params);
  std::unique_ptr<Cursor> open(SqliteStatement stmt);
  void bindAll(sqlite3_stmt* statement, const std::vector<Value>& params);
  // Runs every statement of `sql` to its end; affected rows, or -1 when none reports any.
  std::int64_t runAll(std::string_view sql);
  std::int64_t stepToEnd(sqlite3_stmt* statement);
  bool condition(const std::string& conditionQuery);
  // The prepared form of a statement run with bound values, kept by its
  // T-SQL text: a step runs the same few texts once per case.
  sqlite3_stmt* keptStatement(std::string_view sql);

  SqliteDatabase db_;
  DatabaseFileWatch file_;
  bool lost_ = false;
  std::vector<ErrorRecord> errors_;
  // Most recently used last; declared after db_, so finalised before it closes.
  std::vector<std::pair<std::string, SqliteStatement>> kept_;
};

}  // namespace casesync::db::sqlite
