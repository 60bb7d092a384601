#include "db/odbc/OdbcCursor.h"

#include "db/ValueText.h"

namespace casesync::db::odbc {

namespace {

// SQL Server's own type codes that ODBC's headers do not name.
constexpr SQLSMALLINT kSsTime2 = -154;
constexpr SQLSMALLINT kSsDateTimeOffset = -155;

constexpr std::size_t kChunkBytes = 8192;

}  // namespace

ColumnType columnTypeOf(const ColumnDescription& column) {
  switch (column.sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID:
      return ColumnType::Text;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return ColumnType::Integer;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      // Whole decimals that fit 64 bits are counts and codes, not measurements.
      return column.decimalDigits == 0 && column.size <= 18 ? ColumnType::Integer : ColumnType::Real;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return ColumnType::Real;
    case SQL_BIT:
      return ColumnType::Boolean;
    case SQL_DATETIME:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case kSsTime2:
    case kSsDateTimeOffset:
      return ColumnType::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return ColumnType::Blob;
    default:
      return ColumnType::Unknown;
  }
}

OdbcCursor::OdbcCursor(Session& session, StatementHandle statement)
    : session_(session), statement_(std::move(statement)), chunk_(kChunkBytes) {
  SQLSMALLINT count = 0;
  session_.check(::SQLNumResultCols(statement_.get(), &count), SQL_HANDLE_STMT, statement_.get(),
                 "reading the result's columns");
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    ColumnDescription description;
    session_.check(session_.text().describeColumn(statement_.get(), static_cast<SQLUSMALLINT>(i), description),
                   SQL_HANDLE_STMT, statement_.get(), "describing a result column");
    ColumnType type = columnTypeOf(description);
    columns_.push_back(ColumnInfo{std::move(description.name), type});
    cTypes_.push_back(type == ColumnType::Blob ? SQL_C_BINARY : session_.text().cType());
  }
  row_.resize(columns_.size());
  // No result set: nothing to hold the statement open for.
  if (columns_.empty()) statement_.reset();
}

bool OdbcCursor::next() {
  return session_.operation([&] {
    onRow_ = false;
    if (!statement_) return false;
    SQLRETURN rc = ::SQLFetch(statement_.get());
    if (rc == SQL_NO_DATA) {
      // Release the result now: on SQL Server the rest of the connection's
      // work need not wait for this cursor's destruction.
      statement_.reset();
      return false;
    }
    session_.check(rc, SQL_HANDLE_STMT, statement_.get(), "fetching a row");
    fetchRow();
    onRow_ = true;
    return true;
  });
}

void OdbcCursor::fetchRow() {
  for (std::size_t i = 0; i < row_.size(); ++i) readField(i, row_[i]);
}

void OdbcCursor::readField(std::size_t column, Field& out) {
  const SQLSMALLINT cType = cTypes_[column];
  // Text chunks end in a terminator the driver writes into the buffer.
  const std::size_t terminator = cType == SQL_C_BINARY ? 0 : session_.text().unitSize();
  out.null = false;
  raw_.clear();
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = ::SQLGetData(statement_.get(), static_cast<SQLUSMALLINT>(column + 1), cType, chunk_.data(),
                                static_cast<SQLLEN>(chunk_.size()), &indicator);
    if (rc == SQL_NO_DATA) break;  // the previous chunk was the last
    session_.check(rc, SQL_HANDLE_STMT, statement_.get(), "reading a column");
    if (indicator == SQL_NULL_DATA) {
      out.null = true;
      out.data.clear();
      return;
    }
    const std::size_t room = chunk_.size() - terminator;
    const bool truncated =
        rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room);
    raw_.append(chunk_.data(), truncated ? room : static_cast<std::size_t>(indicator));
    if (!truncated) break;
    // When the driver tells the length, the rest arrives in one more call.
    if (indicator != SQL_NO_TOTAL) chunk_.resize(std::max(chunk_.size(), static_cast<std::size_t>(indicator) - room + terminator));
  }
  if (cType == SQL_C_BINARY || session_.text().mode() == TextMode::Utf8)
    out.data.swap(raw_);
  else
    out.data = session_.text().decodeData(raw_.data(), raw_.size());
}

const OdbcCursor::Field& OdbcCursor::field(std::size_t column) const {
  if (column >= row_.size()) {
    std::string message = "column " + std::to_string(column) + " is beyond the result's " +
                          std::to_string(row_.size()) + " columns";
    throw Error(message, {ErrorRecord{"07009", message, 0}});
  }
  if (!onRow_) {
    std::string message = "the cursor is not on a row";
    throw Error(message, {ErrorRecord{"24000", message, 0}});
  }
  return row_[column];
}

bool OdbcCursor::isNull(std::size_t column) const { return field(column).null; }

std::string OdbcCursor::text(std::size_t column) const { return field(column).data; }

// Values arrive as text; they read as numbers by the same rules as on every backend.
std::int64_t OdbcCursor::integer(std::size_t column) const {
  const Field& f = field(column);
  return f.null ? 0 : integerFromText(f.data);
}

double OdbcCursor::real(std::size_t column) const {
  const Field& f = field(column);
  return f.null ? 0 : realFromText(f.data);
}

bool OdbcCursor::boolean(std::size_t column) const {
  const Field& f = field(column);
  return f.null ? false : booleanFromText(f.data);
}

Value OdbcCursor::value(std::size_t column) const {
  const Field& f = field(column);
  if (f.null) return Value();
  // A value that does not read as its column's type (SQLite stores what it
  // is given, an empty text included) comes back as the text it is.
  if (f.data.empty()) return Value(f.data);
  try {
    switch (columns_[column].type) {
      case ColumnType::Integer:
        return Value(integerFromText(f.data));
      case ColumnType::Real:
        return Value(realFromText(f.data));
      case ColumnType::Boolean:
        return Value(booleanFromText(f.data));
      default:
        break;
    }
  } catch (const Error&) {
  }
  return Value(f.data);
}

}  // namespace casesync::db::odbc
