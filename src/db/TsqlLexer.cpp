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
  std::size_t i = 0;
  auto emit = [&](TokenKind kind, std::size_t end, bool national = false) {
    out.push_back(Token{kind, s.substr(i, end - i), national});
    i = end;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (isSpace(c)) {
      std::size_t j = i;
      while (j < s.size() && isSpace(s[j])) ++j;
      emit(TokenKind::Space, j);
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      std::size_t j = s.find('\n', i);
      emit(TokenKind::Comment, j == std::string_view::npos ? s.size() : j);
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      std::size_t j = s.find("*/", i + 2);
      emit(TokenKind::Comment, j == std::string_view::npos ? s.size() : j + 2);
    } else if (c == '\'') {
      emit(TokenKind::String, quotedEnd(s, i, '\''));
    } else if ((c == 'N' || c == 'n') && i + 1 < s.size() && s[i + 1] == '\'') {
      emit(TokenKind::String, quotedEnd(s, i + 1, '\''), true);
    } else if (c == '"') {
      emit(TokenKind::QuotedName, quotedEnd(s, i, '"'));
    } else if (c == '[') {
      emit(TokenKind::QuotedName, quotedEnd(s, i, ']'));
    } else if (isDigit(c) || (c == '.' && i + 1 < s.size() && isDigit(s[i + 1]))) {
      emit(TokenKind::Number, numberEnd(s, i));
    } else if (isWordByte(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < s.size() && isWordByte(static_cast<unsigned char>(s[j]))) ++j;
      emit(TokenKind::Word, j);
    } else {
      // Two-character operators: <> <= >= != || == !< !>
      std::size_t len = 1;
      if (i + 1 < s.size()) {
        const char d = s[i + 1];
        if ((c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') ||
            (c == '!' && (d == '=' || d == '<' || d == '>')) || (c == '|' && d == '|') || (c == '=' && d == '='))
          len = 2;
      }
      emit(TokenKind::Punct, i + len);
    }
  }
  return out;
}

}  // namespace casesync::db::tsql
