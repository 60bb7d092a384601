// TextCalls: the ODBC calls that carry text, made in the encoding the driver
// takes, so that the rest of the backend deals in UTF-8 only.
//
// Utf16 mode uses the wide ("W") calls and SQL_C_WCHAR data: SQL Server
// drivers (FreeTDS, Microsoft's) are Unicode drivers and then need no
// character-set setting and no particular locale. Utf8 mode uses the narrow
// calls and SQL_C_CHAR data; the SQLite ODBC driver is a narrow-only driver
// that speaks UTF-8, and the driver manager's own wide-to-narrow conversion
// would destroy every Chinese character on the way to it.
//
// Owned by one OdbcConnection and used by it and its cursors, on the
// connection's thread only.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <string_view>

#include "db/Error.h"
#include "db/odbc/WideText.h"

namespace casesync::db::odbc {

enum class TextMode { Utf8, Utf16 };

struct ColumnDescription {
  std::string name;
  SQLSMALLINT sqlType = SQL_UNKNOWN_TYPE;
  SQLULEN size = 0;
  SQLSMALLINT decimalDigits = 0;
};

class TextCalls {
 public:
  explicit TextCalls(TextMode mode);

  TextMode mode() const noexcept { return mode_; }
  // The C type text data is fetched and bound as, and the size of one unit of it.
  SQLSMALLINT cType() const noexcept { return mode_ == TextMode::Utf16 ? SQL_C_WCHAR : SQL_C_CHAR; }
  std::size_t unitSize() const noexcept { return mode_ == TextMode::Utf16 ? sizeof(SQLWCHAR) : 1; }
  // The SQL type a text parameter of `units` units is bound as.
  SQLSMALLINT textSqlType(std::size_t units) const noexcept;

  SQLRETURN driverConnect(SQLHDBC dbc, std::string_view connectionString);
  SQLRETURN execDirect(SQLHSTMT stmt, std::string_view sql);
  SQLRETURN prepare(SQLHSTMT stmt, std::string_view sql);
  SQLRETURN describeColumn(SQLHSTMT stmt, SQLUSMALLINT column, ColumnDescription& out);
  // Record `number` (1-based) of the handle's diagnostics; the SQLRETURN of the call.
  SQLRETURN diagRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, ErrorRecord& out);
  // Text as the driver takes it in cType() data, and back.
  std::string encodeData(std::string_view utf8);
  std::string decodeData(const char* bytes, std::size_t size);

 private:
  TextMode mode_;
  std::optional<WideText> wide_;  // Utf16 mode only
};

// A text item of SQLGetInfo (product and driver names are ASCII, so the
// narrow call serves every driver); empty when the driver cannot tell.
std::string infoText(SQLHDBC dbc, SQLUSMALLINT infoType);

}  // namespace casesync::db::odbc
