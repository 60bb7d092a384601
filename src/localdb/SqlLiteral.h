// The SQL string literal routine. Every value that a statement carries
// between apostrophes goes through here, so a value can never end the
// literal early and change what the statement does.
#pragma once

#include <string>
#include <string_view>

namespace casesync::localdb {

// text enclosed in apostrophes, every apostrophe inside doubled: O'Brien -> 'O''Brien'
std::string SqlLiteral(std::string_view text);
// The same literal appended to `out`, for statements built piece by piece.
void appendSqlLiteral(std::string& out, std::string_view text);

// The inside of a literal only (apostrophes doubled, no enclosing quotes), for
// statements whose fixed pieces already carry the opening and closing apostrophe.
std::string SqlLiteralBody(std::string_view text);

}  // namespace casesync::localdb
