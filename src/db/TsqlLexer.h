// Tokens of a T-SQL text, for the SQLite dialect layer.
//
// The lexer never loses a byte: the tokens' texts joined give the input back,
// so everything the rewriter leaves alone (literals, comments, identifiers in
// any script) reaches SQLite exactly as written. Tokens point into the text
// they were cut from, which must outlive them. Pure functions; any thread.
#pragma once

#include <string_view>
#include <vector>

namespace casesync::db::tsql {

enum class TokenKind {
  Space,        // blanks, tabs, line breaks
  Comment,      // -- to end of line, or /* … */
  String,       // '…' with '' inside; N'…' too (see national)
  QuotedName,   // "…" or […]
  Word,         // identifier or keyword: letters, digits, _ @ # $ and any non-ASCII byte
  Number,       // 12, 1.5, .5, 1e3
  Punct,        // one operator or punctuation character, or <> <= >= != || ==
};

struct Token {
  TokenKind kind;
  std::string_view text;
  bool national = false;  // a String written N'…'
};

std::vector<Token> tokenize(std::string_view sql);

// Case-insensitive comparison of a Word token with a keyword in lower-case ASCII.
bool isWord(const Token& t, std::string_view keyword);

}  // namespace casesync::db::tsql
