// ASCII case-insensitive look-ups for driver names, DBMS names and
// connection-string keys, which ODBC treats without regard to case.
// Pure functions, any thread.
#pragma once

#include <strings.h>

#include <string_view>

namespace casesync::db::odbc {

inline bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

inline bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

inline bool containsNoCase(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
    if (equalsNoCase(text.substr(i, word.size()), word)) return true;
  return false;
}

}  // namespace casesync::db::odbc
