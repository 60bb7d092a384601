// The T-SQL subset casesync speaks, rewritten into plain SQLite SQL.
//
// The rewriter tokenises its input: text inside quotes (doubled apostrophes
// included), identifiers and comments are copied untouched. It emits SQL that
// needs no user-defined functions, so the same text runs on a SQLite file
// opened directly and on one reached through the SQLite ODBC driver.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace casesync::db {

// Rewrites one statement or batch. Statements T-SQL runs one after another
// without ";" come back separated by "; ". An IF … BEGIN … END ELSE BEGIN …
// END batch cannot be one SQLite statement: for it this throws db::Error
// (HY000); planTsqlForSqlite (below) splits it into steps.
std::string rewriteTsqlForSqlite(std::string_view tsql);

// A T-SQL text split into what SQLite must run, in order. A conditional batch
// becomes a condition query plus the statements of each branch; a plain
// statement becomes one unconditional step.
struct SqliteStep {
  std::string condition;               // empty: always run `statements`
  std::vector<std::string> statements; // run when the condition's first column is non-zero
  std::vector<std::string> otherwise;  // run when it is zero
};
// Throws db::Error (42000) for a batch it cannot run faithfully: an IF inside
// an IF, BEGIN without END, IF without a statement.
//
// The rewrite is worked out once per statement shape — the tokens with the
// string and number literals lifted out — and kept in a small cache of the
// calling thread; a statement of a known shape gets the kept rewrite with
// its own literals put back byte for byte. Texts the shape cannot stand for
// (a literal holding a NUL byte, a CONVERT whose style or width is a number
// the rewrite reads) are rewritten in full each time.
// A single statement with nothing to rewrite is recognised without tokenising.
std::vector<SqliteStep> planTsqlForSqlite(std::string_view tsql);

// The text itself, blanks trimmed, when it is one SELECT, INSERT, UPDATE or
// DELETE that SQLite runs as written (its plan would be that text alone);
// nothing when the planner must look. Cheap enough to ask of every statement.
std::optional<std::string_view> plainTsqlStatement(std::string_view tsql);

// The same plan worked out in full, bypassing the shape cache.
std::vector<SqliteStep> planTsqlForSqliteUncached(std::string_view tsql);

}  // namespace casesync::db
