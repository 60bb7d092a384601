// Statement forms with a slot (%) for each value literal, as the rewriter
// targets check them: fill the slots, then count how often the literal comes
// out of the rewriter whole.
//
// Header only; called on the fuzzer's thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/TsqlDialect.h"

namespace casesync::fuzz {

inline std::string fillSlots(std::string_view form, std::string_view literal) {
  std::string out;
  for (char c : form) {
    if (c == '%') out += literal; else out += c;
  }
  return out;
}

inline std::size_t slotCount(std::string_view form) {
  return static_cast<std::size_t>(std::count(form.begin(), form.end(), '%'));
}

inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Everything a plan sends to SQLite, one text per line.
inline std::string planText(const std::vector<db::SqliteStep>& steps) {
  std::string sent;
  for (const auto& step : steps) {
    sent += step.condition + '\n';
    for (const std::string& s : step.statements) sent += s + '\n';
    for (const std::string& s : step.otherwise) sent += s + '\n';
  }
  return sent;
}

}  // namespace casesync::fuzz
