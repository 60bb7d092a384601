// The Oracle commands the plug-in sends, rewritten for a SQLite database.
//
// The plug-in speaks to its application server in Oracle's dialect, as the
// server it was written for fronts Oracle. When casesync-appserver runs on
// SQLite it translates the subset the plug-in uses:
//
//   … WHERE rownum<=N (or <N) ending a query  -> … LIMIT N; when the query is
//       SELECT * FROM (inner) the inner query is kept with its ORDER BY
//   DELETE table WHERE …                      -> DELETE FROM table WHERE …
//   DECLARE v type; BEGIN SELECT e INTO v FROM …; IF cond THEN … [ELSE …]
//       END IF; END;                          -> a condition query and the
//       statements of each branch, every v replaced by (SELECT e FROM …)
//
// Anything else passes unchanged. Quoted values are never touched. Pure
// functions; any thread.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/TsqlDialect.h"

namespace casesync::appserver {

// A block outside the subset above (nested IF, ELSIF, SELECT INTO several
// variables, no END). The text says what was not understood.
class UnsupportedBlock : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// One statement; a trailing ";" is dropped.
std::string rewriteOracleForSqlite(std::string_view statement);

// For MariaDB in Oracle mode, which runs the rest as it stands: only
// "DELETE table WHERE …" becomes "DELETE FROM table WHERE …"; any other
// command comes back unchanged.
std::string addDeleteFrom(std::string_view command);

// One command, block or plain statement, as the steps SQLite runs in order.
// Throws UnsupportedBlock.
std::vector<db::SqliteStep> planOracleForSqlite(std::string_view command);

}  // namespace casesync::appserver
