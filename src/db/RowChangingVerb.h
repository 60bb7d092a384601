// Which statements change rows: those that begin, after blanks, with INSERT,
// UPDATE, DELETE or REPLACE in any letter case. SQL Server reports a row
// count for these and none for DDL or SELECT; both backends follow it, where
// SQLite and its ODBC driver would report 0 rows for DDL. Pure; any thread.
#pragma once

#include <string_view>

namespace casesync::db {

bool changesRows(std::string_view sql);

}  // namespace casesync::db
