// The literal a statement carries for one column value that was read from a
// database: the value in apostrophes through the SQL literal routine, or the
// bare word NULL where the value is missing from a date, number or boolean
// column. SQL Server reads the empty literal '' as 1900-01-01 in a date
// column and as 0 in an int or bit, and refuses it outright in a decimal, so
// sending '' for a missing value corrupts the case or blocks it for good.
// Text columns (and columns of unknown type) keep the empty text the host
// has always received. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "db/Connection.h"

namespace casesync::localdb {

// Date, number and boolean columns: a missing value there is sent as NULL.
bool isTypedColumn(db::ColumnType type);

// NULL where a typed column's value is null or blank (a host column whose
// declared type says date may still hold '' on a backend that stores
// anything), else SqlLiteral(text).
std::string ValueLiteral(db::ColumnType type, bool isNull, std::string_view text);
// The same, appended to `out`.
void appendValueLiteral(std::string& out, db::ColumnType type, bool isNull, std::string_view text);

}  // namespace casesync::localdb
