// How a SQLite column is presented as a db::ColumnType: from the type the
// table declares (bit, datetime, int, real, varchar(20) …), or, for an
// expression without a declared type, from the storage class of its value.
// Pure functions; any thread.
#pragma once

#include <string_view>

#include "db/Connection.h"

namespace casesync::db::sqlite {

ColumnType columnTypeFromDeclared(std::string_view declared);
ColumnType columnTypeFromStorage(int storageClass);  // SQLITE_INTEGER, SQLITE_TEXT, …

}  // namespace casesync::db::sqlite
