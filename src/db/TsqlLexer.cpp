#include "db/TsqlLexer.h"

namespace casesync::db::tsql {

// End of a quoted run starting at `i` (the opening quote); a doubled closing
// quote stays inside. An unclosed run ends with the text.
std::size_t quotedEnd(std::string_view s, std::size_t i, char close) {
  std::size_t j = i + 1;
  while ((j = s.find(close, j)) != std::string_view::npos) {
    if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
      j += 2;
      continue;
    }
    return j + 1;
  }
  return s.size();
}

std::size_t numberEnd(std::string_view s, std::size_t i) {
  std::size_t j = i;
  while (j < s.size() && (isDigit(s[j]) || s[j] == '.')) ++j;
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (k < s.size() && isDigit(s[k])) {
      j = k;
      while (j < s.size() && isDigit(s[j])) ++j;
    }
  }
  // 12abc is one word in T-SQL terms only when letters follow directly; keep them with the number.
  while (j < s.size() && isWordByte(static_cast<unsigned char>(s[j]))) ++j;
  return j;
}

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  out.reserve(s.size() / 4 + 1);
  forEachToken(s, [&](const Token& t) {
    out.push_back(t);
    return true;
  });
  return out;
}

}  // namespace casesync::db::tsql
