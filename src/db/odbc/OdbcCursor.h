// OdbcCursor: a forward-only cursor over one ODBC result set.
//
// Rows are fetched one at a time (SQLFetch); every column of the row is read
// right away with SQLGetData, in column order, in chunks, because drivers
// only allow SQLGetData in increasing column order and our accessors may be
// called in any order. Memory therefore holds one row, however long the
// result. Values are fetched as text in the session's encoding (binary
// columns as bytes) and converted on access, so that a value reads the same
// way whatever type the driver announces.
//
// Owns its statement handle; refers to the connection's Session, so it must
// be destroyed before the connection. One thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "db/odbc/Handles.h"
#include "db/odbc/Session.h"

namespace casesync::db::odbc {

// How a column of an ODBC result reads: by its SQL type and scale.
ColumnType columnTypeOf(const ColumnDescription& column);

class OdbcCursor final : public Cursor {
 public:
  // `statement` has been executed and is positioned on a result set (or on
  // none: then the cursor has no columns and no rows). Throws db::Error.
  OdbcCursor(Session& session, StatementHandle statement);

  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  bool next() override;

  bool isNull(std::size_t column) const override;
  std::string text(std::size_t column) const override;
  std::int64_t integer(std::size_t column) const override;
  double real(std::size_t column) const override;
  bool boolean(std::size_t column) const override;
  Value value(std::size_t column) const override;

 private:
  struct Field {
    bool null = true;
    std::string data;  // UTF-8 text, or the bytes of a binary column
  };

  const Field& field(std::size_t column) const;
  void fetchRow();
  void readField(std::size_t column, Field& out);

  Session& session_;
  StatementHandle statement_;
  std::vector<ColumnInfo> columns_;
  std::vector<SQLSMALLINT> cTypes_;
  std::vector<Field> row_;
  std::vector<char> chunk_;
  std::string raw_;
  bool onRow_ = false;
};

}  // namespace casesync::db::odbc
