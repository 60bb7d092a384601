// Tokens of a T-SQL text, for the SQLite dialect layer.
//
// The lexer never loses a byte: the tokens' texts joined give the input back,
// so everything the rewriter leaves alone (literals, comments, identifiers in
// any script) reaches SQLite exactly as written. Tokens point into the text
// they were cut from, which must outlive them. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <cstring>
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

// The tokens of `sql` one at a time, as tokenize cuts them, with no list
// built: `visit(const Token&)` returns false to stop early. For passes that
// only look (the shape cache's key), where a token list would be built and
// thrown away for every statement. Defined below.
template <class Visit>
void forEachToken(std::string_view sql, Visit&& visit);

// The byte classes the lexer cuts by, for scanners that must cut alike.
// Every statement of every step passes through them, so the word bytes are
// a table rather than a chain of comparisons.
struct WordBytes {
  bool word[256] = {};
  constexpr WordBytes() {
    for (int c = 0; c < 256; ++c)
      word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
                c == '#' || c == '$' || c >= 0x80;
  }
};
inline constexpr WordBytes kWordBytes;
inline bool isWordByte(unsigned char c) { return kWordBytes.word[c]; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// End of the number token that starts at s[i] (a digit, or "." before one):
// digits and points, an exponent, and any word bytes stuck to it.
std::size_t numberEnd(std::string_view s, std::size_t i);

// End of the quoted run that opens at s[i] and closes with `close` (' " or ]);
// a doubled closing quote stays inside ('' and "", not ]]). An unclosed run
// ends with the text.
std::size_t quotedEnd(std::string_view s, std::size_t i, char close);

// Case-insensitive comparison of a Word token with a keyword in lower-case
// ASCII. Inline: the planner asks it of nearly every word against each of its
// keyword lists, and most words differ in length at once.
inline bool isWord(const Token& t, std::string_view keyword) {
  if (t.kind != TokenKind::Word || t.text.size() != keyword.size()) return false;
  // ASCII letters only: the keywords are ASCII, and a byte of another script never matches one.
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    const char c = t.text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != keyword[i]) return false;
  }
  return true;
}

template <class Visit>
void forEachToken(std::string_view s, Visit&& visit) {
  std::size_t i = 0;
  const auto emit = [&](TokenKind kind, std::size_t end, bool national = false) {
    const bool more = visit(Token{kind, s.substr(i, end - i), national});
    i = end;
    return more;
  };
  bool more = true;
  while (more && i < s.size()) {
    const char c = s[i];
    if (isSpace(c)) {
      std::size_t j = i;
      while (j < s.size() && isSpace(s[j])) ++j;
      more = emit(TokenKind::Space, j);
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      std::size_t j = s.find('\n', i);
      more = emit(TokenKind::Comment, j == std::string_view::npos ? s.size() : j);
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      std::size_t j = s.find("*/", i + 2);
      more = emit(TokenKind::Comment, j == std::string_view::npos ? s.size() : j + 2);
    } else if (c == '\'') {
      more = emit(TokenKind::String, quotedEnd(s, i, '\''));
    } else if ((c == 'N' || c == 'n') && i + 1 < s.size() && s[i + 1] == '\'') {
      more = emit(TokenKind::String, quotedEnd(s, i + 1, '\''), true);
    } else if (c == '"') {
      more = emit(TokenKind::QuotedName, quotedEnd(s, i, '"'));
    } else if (c == '[') {
      more = emit(TokenKind::QuotedName, quotedEnd(s, i, ']'));
    } else if (isDigit(c) || (c == '.' && i + 1 < s.size() && isDigit(s[i + 1]))) {
      more = emit(TokenKind::Number, numberEnd(s, i));
    } else if (isWordByte(static_cast<unsigned char>(c))) {
      std::size_t j = i + 1;
      // Names in Chinese are words too, and long ones: eight bytes that all
      // have their top bit set are taken in one step.
      constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
      for (std::uint64_t eight; j + 8 <= s.size() && (std::memcpy(&eight, s.data() + j, 8), eight & kTopBits) == kTopBits;)
        j += 8;
      while (j < s.size() && isWordByte(static_cast<unsigned char>(s[j]))) ++j;
      more = emit(TokenKind::Word, j);
    } else {
      // Two-character operators: <> <= >= != || == !< !>
      std::size_t len = 1;
      if (i + 1 < s.size()) {
        const char d = s[i + 1];
        if ((c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') ||
            (c == '!' && (d == '=' || d == '<' || d == '>')) || (c == '|' && d == '|') || (c == '=' && d == '='))
          len = 2;
      }
      more = emit(TokenKind::Punct, i + len);
    }
  }
}

}  // namespace casesync::db::tsql
