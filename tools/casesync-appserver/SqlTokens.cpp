/*
 * Splits SQL text into tokens that record byte offsets into the original, so callers slice the
 * source instead of holding copies. tokenizeSql scans once, and isKeyword and isSymbol compare one
 * token against a wanted word or symbol.
 */
#include "SqlTokens.h"

#include <strings.h>

namespace casesync::appserver {

namespace {

bool isWordByte(unsigned char c) {
  // Bytes from 0x80 up are word bytes, so a multi-byte UTF-8 identifier stays one Word token.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '#' || c >= 0x80;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

std::vector<Token> tokenizeSql(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    char c = s[i];
    if (isSpace(c)) {
      ++i;
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      auto close = s.find("*/", i + 2);
      i = close == std::string_view::npos ? n : close + 2;
    } else if (c == '\'' || c == '"') {
      std::size_t b = i++;
      while (i < n) {
        if (s[i] == c) {
          // A doubled quote stays inside, so 'it''s' is one Quoted token; a quote never closed
          // runs to n.
          if (i + 1 < n && s[i + 1] == c) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      out.push_back({c == '\'' ? TokenKind::Quoted : TokenKind::QuotedName, b, i});
    } else if (isWordByte(static_cast<unsigned char>(c))) {
      std::size_t b = i;
      while (i < n && isWordByte(static_cast<unsigned char>(s[i]))) ++i;
      out.push_back({TokenKind::Word, b, i});
    } else {
      std::size_t len = 1;
      if (i + 1 < n) {
        std::string_view two = s.substr(i, 2);
        if (two == "<=" || two == ">=" || two == "<>" || two == "!=" || two == ":=" || two == "||") len = 2;
      }
      out.push_back({TokenKind::Symbol, i, i + len});
      i += len;
    }
  }
  return out;
}

bool isKeyword(std::string_view sql, const Token& t, std::string_view keyword) {
  // Length is tested first, so strncasecmp compares equal lengths only and "FROMX" never matches
  // "FROM".
  if (t.kind != TokenKind::Word || t.end - t.begin != keyword.size()) return false;
  return ::strncasecmp(sql.data() + t.begin, keyword.data(), keyword.size()) == 0;
}

bool isSymbol(std::string_view sql, const Token& t, std::string_view symbol) {
  return t.kind == TokenKind::Symbol && tokenText(sql, t) == symbol;
}

}  // namespace casesync::appserver
