/*
 * Implements TextCalls. Each call that carries text either passes the UTF-8 as it is to the narrow
 * ODBC function or, in Utf16 mode, converts it through the WideText and calls the W function.
 * Every length is checked against the ODBC length type before the call. Column names and
 * diagnostic messages are read into a fixed buffer first, then read again with the length the
 * driver reports when they did not fit.
 */
#include "db/odbc/TextCalls.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace casesync::db::odbc {

namespace {

// Above these sizes SQL Server wants the long types (varchar(max)/nvarchar(max)).
constexpr std::size_t kMaxShortNarrow = 8000;
// Compared with a count of SQLWCHAR units in Utf16 mode, and of bytes in Utf8 mode.
constexpr std::size_t kMaxShortWide = 4000;

SQLCHAR* narrow(std::string_view text) {
  // The narrow calls take non-const pointers but only read the text.
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data()));
}

// For SQLSMALLINT the limit is 32767: a 40000-byte connection string throws HY090 instead of being
// cast to a negative or wrapped length.
template <typename Length>
Length checkedLength(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<Length>::max())) {
    std::string message = "statement or connection text is too long for ODBC";
    throw Error(message, {ErrorRecord{"HY090", message, 0}});
  }
  return static_cast<Length>(size);
}

}  // namespace

TextCalls::TextCalls(TextMode mode) : mode_(mode) {
  // wide_ is engaged only here, and mode_ never changes afterwards, so every Utf16 branch below
  // may dereference it.
  if (mode_ == TextMode::Utf16) wide_.emplace();
}

SQLSMALLINT TextCalls::textSqlType(std::size_t units) const noexcept {
  // For example, 4000 units binds as SQL_WVARCHAR and 4001 as SQL_WLONGVARCHAR.
  if (mode_ == TextMode::Utf16) return units > kMaxShortWide ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
  return units > kMaxShortNarrow ? SQL_LONGVARCHAR : SQL_VARCHAR;
}

SQLRETURN TextCalls::driverConnect(SQLHDBC dbc, std::string_view connectionString) {
  if (mode_ == TextMode::Utf8)
    return ::SQLDriverConnect(dbc, nullptr, narrow(connectionString),
                              checkedLength<SQLSMALLINT>(connectionString.size()), nullptr, 0, nullptr,
                              SQL_DRIVER_NOPROMPT);
  // The converted text has no terminator, so the length given is wide.size(), a count of SQLWCHAR
  // units rather than bytes.
  std::vector<SQLWCHAR> wide = wide_->encode(connectionString);
  return ::SQLDriverConnectW(dbc, nullptr, wide.data(), checkedLength<SQLSMALLINT>(wide.size()), nullptr, 0,
                             nullptr, SQL_DRIVER_NOPROMPT);
}

SQLRETURN TextCalls::execDirect(SQLHSTMT stmt, std::string_view sql) {
  if (mode_ == TextMode::Utf8) return ::SQLExecDirect(stmt, narrow(sql), checkedLength<SQLINTEGER>(sql.size()));
  std::vector<SQLWCHAR> wide = wide_->encode(sql);
  return ::SQLExecDirectW(stmt, wide.data(), checkedLength<SQLINTEGER>(wide.size()));
}

SQLRETURN TextCalls::prepare(SQLHSTMT stmt, std::string_view sql) {
  if (mode_ == TextMode::Utf8) return ::SQLPrepare(stmt, narrow(sql), checkedLength<SQLINTEGER>(sql.size()));
  std::vector<SQLWCHAR> wide = wide_->encode(sql);
  return ::SQLPrepareW(stmt, wide.data(), checkedLength<SQLINTEGER>(wide.size()));
}

SQLRETURN TextCalls::describeColumn(SQLHSTMT stmt, SQLUSMALLINT column, ColumnDescription& out) {
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT nullable = 0;
  SQLRETURN rc;
  // Column names are short; ask again with the reported length when one is not.
  for (SQLSMALLINT capacity = 128;; capacity = static_cast<SQLSMALLINT>(nameLength + 1)) {
    if (mode_ == TextMode::Utf8) {
      std::vector<SQLCHAR> name(capacity);
      rc = ::SQLDescribeCol(stmt, column, name.data(), capacity, &nameLength, &out.sqlType, &out.size,
                            &out.decimalDigits, &nullable);
      // The name is copied only once it fits whole; a truncated read leaves out.name for the next
      // pass.
      if (SQL_SUCCEEDED(rc) && nameLength < capacity)
        out.name.assign(reinterpret_cast<const char*>(name.data()), static_cast<std::size_t>(nameLength));
    } else {
      std::vector<SQLWCHAR> name(capacity);
      rc = ::SQLDescribeColW(stmt, column, name.data(), capacity, &nameLength, &out.sqlType, &out.size,
                             &out.decimalDigits, &nullable);
      if (SQL_SUCCEEDED(rc) && nameLength < capacity)
        out.name = wide_->decode(name.data(), static_cast<std::size_t>(nameLength));
    }
    // The loop stops on failure, on a name that fits, or when nameLength + 1 would overflow
    // SQLSMALLINT.
    if (!SQL_SUCCEEDED(rc) || nameLength < capacity || nameLength >= std::numeric_limits<SQLSMALLINT>::max())
      return rc;
  }
}

SQLRETURN TextCalls::diagRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, ErrorRecord& out) {
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLRETURN rc;
  // This follows the same retry as describeColumn, but only a SQL_SUCCESS_WITH_INFO result
  // triggers a second read.
  for (SQLSMALLINT capacity = 512;; capacity = static_cast<SQLSMALLINT>(length + 1)) {
    if (mode_ == TextMode::Utf8) {
      SQLCHAR state[6] = {};
      std::vector<SQLCHAR> message(capacity);
      rc = ::SQLGetDiagRec(handleType, handle, number, state, &native, message.data(), capacity, &length);
      if (SQL_SUCCEEDED(rc)) {
        // The SQLSTATE is always five characters; the sixth array slot holds the terminator.
        out.sqlState.assign(reinterpret_cast<const char*>(state), 5);
        // The cap keeps the copy inside the buffer when the last pass is still truncated, since
        // length reports the full message.
        out.description.assign(reinterpret_cast<const char*>(message.data()),
                               std::min<std::size_t>(static_cast<std::size_t>(length), capacity - 1));
      }
    } else {
      SQLWCHAR state[6] = {};
      std::vector<SQLWCHAR> message(capacity);
      rc = ::SQLGetDiagRecW(handleType, handle, number, state, &native, message.data(), capacity, &length);
      if (SQL_SUCCEEDED(rc)) {
        out.sqlState = wide_->decode(state, 5);
        out.description = wide_->decode(message.data(), std::min<std::size_t>(static_cast<std::size_t>(length),
                                                                               capacity - 1));
      }
    }
    // A message longer than the buffer comes back truncated with SUCCESS_WITH_INFO; read it
    // once more whole. The record stays available, so asking twice is safe.
    if (rc != SQL_SUCCESS_WITH_INFO || length < capacity || length >= std::numeric_limits<SQLSMALLINT>::max() - 1)
      break;
  }
  // nativeError comes from the final call, even when that call failed.
  out.nativeError = native;
  return rc;
}

std::string infoText(SQLHDBC dbc, SQLUSMALLINT infoType) {
  SQLCHAR buffer[256] = {};
  SQLSMALLINT length = 0;
  // A value longer than the buffer reports its full length, so the copy is capped at 255 bytes.
  if (!SQL_SUCCEEDED(::SQLGetInfo(dbc, infoType, buffer, sizeof buffer, &length))) return {};
  return std::string(reinterpret_cast<const char*>(buffer),
                     std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

std::string TextCalls::encodeData(std::string_view utf8) {
  // In Utf16 mode the result holds the raw SQLWCHAR units in machine byte order, two bytes each,
  // ready to bind as cType() data.
  if (mode_ == TextMode::Utf8) return std::string(utf8);
  std::vector<SQLWCHAR> wide = wide_->encode(utf8);
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(SQLWCHAR));
}

std::string TextCalls::decodeData(const char* bytes, std::size_t size) {
  // Utf8 mode copies the bytes without checking that they are valid UTF-8.
  if (mode_ == TextMode::Utf8) return std::string(bytes, size);
  return wide_->decodeBytes(bytes, size);
}

}  // namespace casesync::db::odbc
