// db::Connection and db::Cursor: the one database interface of casesync.
//
// The core speaks the T-SQL that the exchange quotes; each backend (SQLite
// with its dialect layer, ODBC for SQL Server and other data sources) runs it
// with SQL Server's meaning. A connection is used from one thread at a time
// (the user-interface thread in the plug-in); it is not internally locked.
//
// Failures throw db::Error carrying the error list of the failed operation;
// the same list stays readable through errors() until the next operation.
// Every operation clears the list first, so errors() describes the last one.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/Error.h"
#include "db/Value.h"

namespace casesync::db {

enum class ColumnType { Text, Integer, Real, Boolean, DateTime, Blob, Unknown };

struct ColumnInfo {
  std::string name;
  ColumnType type = ColumnType::Unknown;
};

// A forward-only cursor over a query's rows. Rows are fetched one at a time,
// so memory does not grow with the size of the result. Column look-up by
// name ignores letter case, as SQL Server's default collation does.
class Cursor {
 public:
  virtual ~Cursor() = default;

  virtual const std::vector<ColumnInfo>& columns() const = 0;
  // Moves to the next row; false when there is none. Call before the first row.
  virtual bool next() = 0;

  virtual bool isNull(std::size_t column) const = 0;
  // The value's text form as the database returns it; null reads as empty.
  virtual std::string text(std::size_t column) const = 0;
  // The same text without a copy where the backend can lend it: the view
  // stays valid until the next call on this cursor. `scratch` holds the text
  // where the backend cannot; pass the same string again and it is reused.
  virtual std::string_view textView(std::size_t column, std::string& scratch) const {
    scratch = text(column);
    return scratch;
  }
  virtual std::int64_t integer(std::size_t column) const = 0;
  virtual double real(std::size_t column) const = 0;
  virtual bool boolean(std::size_t column) const = 0;
  virtual Value value(std::size_t column) const = 0;

  virtual std::size_t columnCount() const { return columns().size(); }
  // Index of the named column, or -1 when the result has no such column.
  // A backend may answer without building the whole column list.
  virtual int findColumn(std::string_view name) const;
  // Index of the named column; throws db::Error when missing.
  std::size_t column(std::string_view name) const;
  // The same, for a caller that opens one query many times: `hint` holds the
  // index an earlier cursor of that query gave, and is checked by one name
  // before the columns are searched (and corrected when it was wrong). For a
  // result whose column names are unique, as `select *` of one table gives.
  std::size_t column(std::string_view name, std::size_t& hint) const;
  // The name of one column, without building the whole column list where the
  // backend can.
  virtual std::string_view columnName(std::size_t column) const { return columns()[column].name; }

  bool isNull(std::string_view name) const { return isNull(column(name)); }
  std::string text(std::string_view name) const { return text(column(name)); }
  std::int64_t integer(std::string_view name) const { return integer(column(name)); }
  double real(std::string_view name) const { return real(column(name)); }
  bool boolean(std::string_view name) const { return boolean(column(name)); }
  Value value(std::string_view name) const { return value(column(name)); }
  // string literals would otherwise pick the bool/size_t overloads
  bool isNull(const char* name) const { return isNull(std::string_view(name)); }
  std::string text(const char* name) const { return text(std::string_view(name)); }
  std::int64_t integer(const char* name) const { return integer(std::string_view(name)); }
  double real(const char* name) const { return real(std::string_view(name)); }
  bool boolean(const char* name) const { return boolean(std::string_view(name)); }
  Value value(const char* name) const { return value(std::string_view(name)); }
  // a literal position such as text(0) would otherwise be ambiguous between
  // the size_t and the const char* overloads
  template <std::integral I> bool isNull(I column) const { return isNull(static_cast<std::size_t>(column)); }
  template <std::integral I> std::string text(I column) const { return text(static_cast<std::size_t>(column)); }
  template <std::integral I> std::int64_t integer(I column) const { return integer(static_cast<std::size_t>(column)); }
  template <std::integral I> double real(I column) const { return real(static_cast<std::size_t>(column)); }
  template <std::integral I> bool boolean(I column) const { return boolean(static_cast<std::size_t>(column)); }
  template <std::integral I> Value value(I column) const { return value(static_cast<std::size_t>(column)); }
};

class Connection {
 public:
  virtual ~Connection() = default;

  virtual bool isConnected() const = 0;
  // Releases the connection. Never throws. A connection adopted from the host
  // is only detached, never closed.
  virtual void close() noexcept = 0;

  // Runs one statement (or a batch); returns the affected row count, -1 when
  // the statement reports none.
  virtual std::int64_t execute(std::string_view sql) = 0;
  // Runs one statement with '?' parameters bound to `params`.
  virtual std::int64_t execute(std::string_view sql, const std::vector<Value>& params) = 0;
  // Opens a forward cursor. The cursor must be destroyed before the connection.
  virtual std::unique_ptr<Cursor> query(std::string_view sql) = 0;
  // Opens a cursor on one query with '?' parameters bound to `params`.
  virtual std::unique_ptr<Cursor> query(std::string_view sql, const std::vector<Value>& params) = 0;

  // Error list of the last operation (empty after a success).
  virtual const std::vector<ErrorRecord>& errors() const = 0;

  // Columns of a table in their stored order.
  virtual std::vector<ColumnInfo> tableColumns(std::string_view table) = 0;

  // The database product behind the connection, e.g. "SQLite" or "Microsoft SQL Server".
  virtual std::string dbmsName() const = 0;
};

// Opens a connection from a connection string in OLE DB form, e.g.
//   "Provider=SQLite;Data Source=/path/local.db"
//   "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=...;Initial Catalog=kv;Data Source=host,1433"
//   "Provider=MSDASQL;DSN=name"
// Throws db::Error (SQLSTATE class 08) when the connection cannot be made.
std::unique_ptr<Connection> openConnection(std::string_view connectionString,
                                           std::chrono::seconds timeout = std::chrono::seconds(15));

enum class Access { ReadWrite, ReadOnly };
// The same for a caller that only looks: with Access::ReadOnly a SQLite file
// is opened read-only (it must exist, nothing in it changes). ODBC data
// sources are opened as usual; such a caller sends no statement that writes.
std::unique_ptr<Connection> openConnection(std::string_view connectionString, std::chrono::seconds timeout,
                                           Access access);

}  // namespace casesync::db
