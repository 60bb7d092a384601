/*
 * Binds each Value to its 1-based '?' marker, picking the C and SQL types from the value's kind.
 * Data and length indicator stay in a per-value Buffer whose addresses ODBC holds until execution.
 * Text is first encoded by the session's TextCalls, and a null binds the text type with
 * SQL_NULL_DATA.
 */
#include "db/odbc/BoundParameters.h"

#include <algorithm>

namespace casesync::db::odbc {

BoundParameters::BoundParameters(Session& session, SQLHSTMT statement, const std::vector<Value>& values)
    : buffers_(values.size()) {
  TextCalls& text = session.text();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Value& v = values[i];
    Buffer& b = buffers_[i];
    SQLSMALLINT cType = text.cType();
    SQLSMALLINT sqlType = text.textSqlType(1);
    SQLULEN columnSize = 1;
    SQLPOINTER data = &b.bit;  // some drivers want a buffer even for a null
    SQLLEN bufferLength = 0;
    if (v.isNull()) {
      b.indicator = SQL_NULL_DATA;
    } else if (v.isText()) {
      b.text = text.encodeData(v.text());
      // Length in code units of the driver's encoding, so 10 bytes of UTF-16 are 5 units. It sets
      // the declared type and the column size, which is at least 1 so that an empty string still
      // declares a size.
      const std::size_t units = b.text.size() / text.unitSize();
      sqlType = text.textSqlType(units);
      columnSize = std::max<std::size_t>(units, 1);
      data = b.text.data();
      bufferLength = static_cast<SQLLEN>(b.text.size());
      b.indicator = bufferLength;
    } else if (v.isInteger()) {
      b.integer = v.integer();
      cType = SQL_C_SBIGINT;
      sqlType = SQL_BIGINT;
      columnSize = 19;
      data = &b.integer;
      b.indicator = sizeof b.integer;
    } else if (v.isReal()) {
      b.real = v.real();
      cType = SQL_C_DOUBLE;
      sqlType = SQL_DOUBLE;
      columnSize = 15;
      data = &b.real;
      b.indicator = sizeof b.real;
    } else {
      b.bit = v.boolean() ? 1 : 0;
      cType = SQL_C_BIT;
      sqlType = SQL_BIT;
      b.indicator = sizeof b.bit;
    }
    session.check(::SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, cType, sqlType,
                                     columnSize, 0, data, bufferLength, &b.indicator),
                  SQL_HANDLE_STMT, statement, "binding a parameter");
  }
}

}  // namespace casesync::db::odbc
