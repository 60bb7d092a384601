// Reading numbers and booleans out of a value's text form, the way the
// exchange reads database values: blanks around the text are ignored, an
// empty text reads as 0 / false, and text that is no number fails with
// db::Error 22018 (SQL Server's "invalid character value for cast") rather
// than turning silently into 0. Locale-independent; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace casesync::db {

std::int64_t integerFromText(std::string_view text);  // "12" -> 12, "12.9" -> 12
double realFromText(std::string_view text);
bool booleanFromText(std::string_view text);  // 1/0, true/false, t/f, yes/no, -1, any other number != 0

}  // namespace casesync::db
