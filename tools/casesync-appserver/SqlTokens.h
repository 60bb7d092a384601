// A small SQL tokenizer for the command texts clients send: enough to find
// keywords, identifiers and punctuation without ever looking inside a quoted
// value. Tokens keep their place in the source, so the command shapes
// (CommandShapes.h) take a value out as the client wrote it.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace casesync::appserver {

enum class TokenKind {
  Word,        // keyword, identifier or number: letters, digits, _ $ # and any non-ASCII byte
  Quoted,      // 'text' with '' inside
  QuotedName,  // "identifier"
  Symbol,      // punctuation; <= >= <> != := || are one token
};

struct Token {
  TokenKind kind;
  std::size_t begin;  // offsets into the source
  std::size_t end;
};

// Comments and white space separate tokens and are dropped. An unterminated
// quote runs to the end of the text (the database will report it).
std::vector<Token> tokenizeSql(std::string_view sql);

// The token's text.
inline std::string_view tokenText(std::string_view sql, const Token& t) {
  return sql.substr(t.begin, t.end - t.begin);
}
// True when the token is the word `keyword`, compared without ASCII case.
bool isKeyword(std::string_view sql, const Token& t, std::string_view keyword);
bool isSymbol(std::string_view sql, const Token& t, std::string_view symbol);

}  // namespace casesync::appserver
