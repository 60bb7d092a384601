/*
 * Presents one already-stepped SQLite statement as a forward Cursor. The first step's result sets
 * the state: a row waits for the first next(), and anything else means Done. storage_ caches each
 * column's storage class for the current row and is cleared on every step; the typed getters
 * switch on it to choose a conversion. Names and types are built lazily, once. A step that fails
 * later is reported through the connection's failWithSqliteError, which records the error and
 * throws.
 */
#include "db/sqlite/SqliteCursor.h"

#include <string>

#include "db/ValueText.h"
#include "db/sqlite/SqliteBackend.h"
#include "db/sqlite/SqliteColumnType.h"
#include "text/AsciiCase.h"

namespace casesync::db::sqlite {

namespace {

[[noreturn]] void misuse(std::string sqlState, const std::string& message) {
  throw Error(message, {ErrorRecord{std::move(sqlState), message, 0}});
}

}  // namespace

SqliteCursor::SqliteCursor(SqliteBackend& connection, SqliteStatement statement, int firstStep)
    : connection_(connection),
      statement_(std::move(statement)),
      state_(firstStep == SQLITE_ROW ? State::FirstRowWaiting : State::Done) {
  // Its size is the column count that columnCount() returns; -1 marks a class not yet read.
  storage_.assign(static_cast<std::size_t>(::sqlite3_column_count(statement_.get())), -1);
}

const std::vector<ColumnInfo>& SqliteCursor::columns() const {
  // Built once: an expression column's type comes from whichever row is current at the first call,
  // and later rows never change it.
  if (columnsBuilt_) return columns_;
  sqlite3_stmt* s = statement_.get();
  columns_.reserve(storage_.size());
  for (std::size_t c = 0; c < storage_.size(); ++c) {
    const int i = static_cast<int>(c);
    const char* name = ::sqlite3_column_name(s, i);
    const char* declared = ::sqlite3_column_decltype(s, i);
    ColumnType type = declared ? columnTypeFromDeclared(declared) : ColumnType::Unknown;
    // An expression has no declared type; the value in the row at hand tells
    // what it yields (the first row, for every caller that asks before
    // moving on).
    if (type == ColumnType::Unknown && state_ == State::FirstRowWaiting)
      type = columnTypeFromStorage(::sqlite3_column_type(s, i));
    else if (type == ColumnType::Unknown && state_ == State::OnRow)
      type = columnTypeFromStorage(storage(c));
    columns_.push_back(ColumnInfo{name ? name : "", type});
  }
  columnsBuilt_ = true;
  return columns_;
}

std::string_view SqliteCursor::columnName(std::size_t column) const {
  // Before the list is built, the name comes straight from SQLite so that the other columns need
  // not be built.
  if (columnsBuilt_) return columns_[column].name;
  const char* own = ::sqlite3_column_name(statement_.get(), static_cast<int>(column));
  return own ? std::string_view(own) : std::string_view();
}

int SqliteCursor::findColumn(std::string_view name) const {
  // Without the built list, a linear case-insensitive scan returns the first matching column, or
  // -1.
  if (columnsBuilt_) return Cursor::findColumn(name);
  for (std::size_t c = 0; c < storage_.size(); ++c) {
    const char* own = ::sqlite3_column_name(statement_.get(), static_cast<int>(c));
    if (own && text::equalsIgnoringAsciiCase(own, name)) return static_cast<int>(c);
  }
  return -1;
}

bool SqliteCursor::next() {
  switch (state_) {
    case State::FirstRowWaiting:
      state_ = State::OnRow;
      return true;
    case State::Done:
      return false;
    case State::OnRow:
      break;
  }
  // Cached classes belong to the row being left, so they are cleared before stepping.
  storage_.assign(storage_.size(), -1);
  const int rc = ::sqlite3_step(statement_.get());
  if (rc == SQLITE_ROW) return true;
  // Set before failing, so a later next() returns false instead of stepping a failed statement
  // again.
  state_ = State::Done;
  if (rc != SQLITE_DONE) connection_.failWithSqliteError(rc);
  return false;
}

// Storage classes are read before any conversion of the column in this row:
// SQLite leaves sqlite3_column_type undefined once a value was converted.
int SqliteCursor::storage(std::size_t column) const {
  // A waiting first row does not count: the caller must call next() before reading any column.
  if (state_ != State::OnRow) misuse("24000", "the cursor is not on a row");
  if (column >= storage_.size()) misuse("07009", "column " + std::to_string(column) + " is out of range");
  int& s = storage_[column];
  // Read once per row, before any conversion, and cached, so later getters still see the original
  // class.
  if (s < 0) s = ::sqlite3_column_type(statement_.get(), static_cast<int>(column));
  return s;
}

bool SqliteCursor::isNull(std::size_t column) const { return storage(column) == SQLITE_NULL; }

std::string SqliteCursor::text(std::size_t column) const {
  // The scratch string goes unused because SQLite holds the bytes.
  std::string unused;
  return std::string(textView(column, unused));
}

// SQLite keeps the value's text until the next step or the next conversion
// of that column, which is what the interface promises.
std::string_view SqliteCursor::textView(std::size_t column, std::string&) const {
  const int s = storage(column);
  if (s == SQLITE_NULL) return {};
  const int c = static_cast<int>(column);
  // A blob is read raw; any other class is converted to text by SQLite, such as the integer 42 to
  // "42".
  const void* p = s == SQLITE_BLOB ? ::sqlite3_column_blob(statement_.get(), c)
                                   : static_cast<const void*>(::sqlite3_column_text(statement_.get(), c));
  const int bytes = ::sqlite3_column_bytes(statement_.get(), c);
  return p ? std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(bytes)) : std::string_view();
}

std::int64_t SqliteCursor::integer(std::size_t column) const {
  switch (storage(column)) {
    case SQLITE_NULL:
      return 0;
    case SQLITE_INTEGER:
      return ::sqlite3_column_int64(statement_.get(), static_cast<int>(column));
    case SQLITE_FLOAT:
      // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
      return static_cast<std::int64_t>(::sqlite3_column_double(statement_.get(), static_cast<int>(column)));
    default:
      // Text and blob values are parsed from their text.
      return integerFromText(text(column));
  }
}

double SqliteCursor::real(std::size_t column) const {
  switch (storage(column)) {
    case SQLITE_NULL:
      return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return ::sqlite3_column_double(statement_.get(), static_cast<int>(column));
    default:
      return realFromText(text(column));
  }
}

bool SqliteCursor::boolean(std::size_t column) const {
  switch (storage(column)) {
    case SQLITE_NULL:
      return false;
    case SQLITE_INTEGER:
      return ::sqlite3_column_int64(statement_.get(), static_cast<int>(column)) != 0;
    case SQLITE_FLOAT:
      return ::sqlite3_column_double(statement_.get(), static_cast<int>(column)) != 0;
    default:
      return booleanFromText(text(column));
  }
}

Value SqliteCursor::value(std::size_t column) const {
  const int s = storage(column);
  if (s == SQLITE_NULL) return Value();
  // A column declared Boolean is checked before the storage class, so a stored 1 becomes true;
  // this builds the full column list.
  if (columns()[column].type == ColumnType::Boolean) return Value(boolean(column));
  if (s == SQLITE_INTEGER) return Value(integer(column));
  if (s == SQLITE_FLOAT) return Value(real(column));
  return Value(text(column));
}

}  // namespace casesync::db::sqlite
