// Maps SQLite failures to the SQLSTATEs SQL Server would give, so failures
// are classified alike on every backend: connection class 08 (08001 cannot
// open, 08S01 lost), 21S01 wrong number of values, S0002 missing table, 42S22
// missing column, 42000 syntax, 23000 constraint. Used by the direct SQLite
// backend (from the result code and message) and by the ODBC backend for the
// SQLite ODBC driver, which reports most failures as S1000 with SQLite's text.
#pragma once

#include <string_view>

#include "db/Error.h"

namespace casesync::db {

// `resultCode` is SQLite's extended result code, or -1 when only the message is known.
ErrorRecord sqliteErrorRecord(int resultCode, std::string_view message, bool opening = false);

}  // namespace casesync::db
