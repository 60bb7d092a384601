// Classification of SQLite failures known only by their message, as the
// SQLite ODBC driver reports them (generic S1000 plus SQLite's text and its
// result code in brackets). The direct backend's codes are covered by real
// failing statements in connection_test.cpp.

#include <gtest/gtest.h>

#include "db/SqliteErrors.h"

namespace casesync::db {
namespace {

struct MessageCase {
  const char* message;
  bool opening;
  const char* sqlState;
};

TEST(SqliteErrors, MessagesAloneClassifyLikeResultCodes) {
  const MessageCase cases[] = {
      {"no such table: Child (1)", false, "S0002"},
      {"table Child has 80 columns but 79 values were supplied (1)", false, "21S01"},
      {"2 values for 3 columns (1)", false, "21S01"},
      {"near \"selec\": syntax error (1)", false, "42000"},
      {"UNIQUE constraint failed: Child.儿童内码 (19)", false, "23000"},
      {"NOT NULL constraint failed: CLIentlog.报告日期 (19)", false, "23000"},
      {"no such column: 无此列 (1)", false, "42S22"},
      {"unable to open database file (14)", true, "08001"},
      {"connect failed", true, "08001"},
      {"disk I/O error (10)", false, "08S01"},
      {"database is locked (5)", false, "HYT00"},
      // The typed test servers' checks, as SQL Server reports the same refusals.
      {"CHECK constraint failed: width_儿童姓名 (19)", false, "22001"},
      {"CHECK constraint failed: number_出生体重 (19)", false, "22018"},
      {"CHECK constraint failed: date_出生日期 (19)", false, "22007"},
      {"CHECK constraint failed: 针次 > 0 (19)", false, "23000"},
      {"something SQLite has never said", false, "HY000"},
      {"something SQLite has never said", true, "08001"},
  };
  for (const MessageCase& c : cases) {
    ErrorRecord r = sqliteErrorRecord(-1, c.message, c.opening);
    EXPECT_EQ(r.sqlState, c.sqlState) << c.message;
    EXPECT_EQ(r.description, c.message);
  }
}

}  // namespace
}  // namespace casesync::db
