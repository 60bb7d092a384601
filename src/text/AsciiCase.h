// Letter case of ASCII letters only, as the profile API, the host's
// upper-casing, ODBC keys and SQL names treat names and codes: GBK bytes and
// every other byte are left as they are, whatever the locale. Pure
// functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace casesync::text {

std::string toUpperAscii(std::string_view text);
std::string toLowerAscii(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool containsIgnoringAsciiCase(std::string_view text, std::string_view word);

}  // namespace casesync::text
