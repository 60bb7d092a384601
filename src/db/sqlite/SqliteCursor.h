// The forward cursor of the SQLite backend: one prepared statement stepped a
// row at a time, so memory stays flat however many rows the query returns.
//
// The first row is fetched when the cursor is made, so a query that fails
// fails when it is opened, as the exchange expects; next() then hands out
// that row. Owned by the caller; must be destroyed before its connection.
#pragma once

#include <vector>

#include "db/Connection.h"
#include "db/sqlite/SqliteHandles.h"

namespace casesync::db::sqlite {

class SqliteBackend;

class SqliteCursor final : public Cursor {
 public:
  // `statement` has been stepped once; `firstStep` is that step's result (SQLITE_ROW or SQLITE_DONE).
  SqliteCursor(SqliteBackend& connection, SqliteStatement statement, int firstStep);

  const std::vector<ColumnInfo>& columns() const override;
  std::size_t columnCount() const override { return storage_.size(); }
  std::string_view columnName(std::size_t column) const override;
  int findColumn(std::string_view name) const override;
  bool next() override;

  bool isNull(std::size_t column) const override;
  std::string text(std::size_t column) const override;
  std::string_view textView(std::size_t column, std::string& scratch) const override;
  std::int64_t integer(std::size_t column) const override;
  double real(std::size_t column) const override;
  bool boolean(std::size_t column) const override;
  Value value(std::size_t column) const override;

  using Cursor::boolean;
  using Cursor::findColumn;
  using Cursor::integer;
  using Cursor::isNull;
  using Cursor::real;
  using Cursor::text;
  using Cursor::value;

 private:
  enum class State { FirstRowWaiting, OnRow, Done };
  int storage(std::size_t column) const;  // storage class of the column in the current row

  SqliteBackend& connection_;
  SqliteStatement statement_;
  // Built when first asked for: a look-up by key that reads three columns of
  // a wide row by name has no use for the names and types of all of them.
  mutable std::vector<ColumnInfo> columns_;
  mutable bool columnsBuilt_ = false;
  mutable std::vector<int> storage_;  // -1: not read yet in this row
  State state_;
};

}  // namespace casesync::db::sqlite
