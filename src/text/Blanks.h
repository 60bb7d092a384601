// Blanks around a value: what every reader of fixed-width columns, profile
// lines, connection strings, date texts and typed numbers trims. A blank is a
// space, a tab, a carriage return or a line feed; no other byte, so GBK and
// UTF-8 bytes and other control characters stay part of the value. Pure
// functions on views into the caller's text; any thread.
#pragma once

#include <string_view>

namespace casesync::text {

constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `text` without blanks at either end.
std::string_view trimmed(std::string_view text);
// `text` without blanks at its end: fixed-width columns pad "X" to "X  ".
std::string_view trimmedRight(std::string_view text);

}  // namespace casesync::text
