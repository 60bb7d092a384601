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

// The byte classes the lexer cuts by, for the walk below and for scanners
// that must cut alike. Every statement of every step passes through them, so
// the word bytes are a table rather than a chain of comparisons.
struct WordBytes {
  bool word[256] = {};
  constexpr WordBytes() {
    for (int c = 0; c < 256; ++c)
      word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
                c == '#' || c == '$' || c >= 0x80;
  }
};
inline constexpr WordBytes kWordBytes;
constexpr bool isWordByte(unsigned char c) { return kWordBytes.word[c]; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Past the eight-byte blocks from s[j] on whose bytes all have their top bit
// set: the middle of a name in Chinese, taken eight bytes at a step.
inline std::size_t skipHighBytes(std::string_view s, std::size_t j) {
  constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
  for (std::uint64_t eight; j + 8 <= s.size() && (std::memcpy(&eight, s.data() + j, 8), eight & kTopBits) == kTopBits;)
    j += 8;
  return j;
}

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

// A set of lower-case ASCII keywords, asked of words. A table of the lengths
// present per first letter turns away, in one look-up, nearly every word that
// is not one of them (names, values, NULL), before any word is compared.
template <std::size_t N>
class KeywordSet {
 public:
  constexpr explicit KeywordSet(const std::string_view (&words)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      words_[i] = words[i];
      lengths_[static_cast<std::size_t>(words[i][0] - 'a')] |= std::uint32_t{1} << words[i].size();
    }
  }

  bool contains(const Token& t) const {
    if (t.kind != TokenKind::Word || t.text.empty() || t.text.size() > 31) return false;
    // Only ASCII letters land in a..z here: setting 0x20 lower-cases A..Z and moves no other byte there.
    const char first = static_cast<char>(t.text[0] | 0x20);
    if (first < 'a' || first > 'z') return false;
    if (!((lengths_[static_cast<std::size_t>(first - 'a')] >> t.text.size()) & 1)) return false;
    for (std::string_view w : words_)
      if (isWord(t, w)) return true;
    return false;
  }

 private:
  std::string_view words_[N] = {};
  std::uint32_t lengths_[26] = {};
};

// What a byte can start, for the walk below: one table look-up per token
// instead of a chain of comparisons.
enum class Lead : unsigned char { Other, Space, Word, Digit, Dot, Quote, DoubleQuote, Bracket, National, Dash, Slash };
struct LeadBytes {
  Lead lead[256] = {};
  constexpr LeadBytes() {
    for (int c = 0; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      lead[c] = isSpace(ch) ? Lead::Space : isDigit(ch) ? Lead::Digit : isWordByte(static_cast<unsigned char>(c)) ? Lead::Word : Lead::Other;
    }
    lead[static_cast<unsigned char>('N')] = lead[static_cast<unsigned char>('n')] = Lead::National;
    lead[static_cast<unsigned char>('.')] = Lead::Dot;
    lead[static_cast<unsigned char>('\'')] = Lead::Quote;
    lead[static_cast<unsigned char>('"')] = Lead::DoubleQuote;
    lead[static_cast<unsigned char>('[')] = Lead::Bracket;
    lead[static_cast<unsigned char>('-')] = Lead::Dash;
    lead[static_cast<unsigned char>('/')] = Lead::Slash;
  }
};
inline constexpr LeadBytes kLeadBytes;

template <class Visit>
void forEachToken(std::string_view s, Visit&& visit) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = s[i];
    TokenKind kind = TokenKind::Punct;
    bool national = false;
    std::size_t j = i + 1;
    switch (kLeadBytes.lead[static_cast<unsigned char>(c)]) {
      case Lead::Space:
        while (j < n && isSpace(s[j])) ++j;
        kind = TokenKind::Space;
        break;
      case Lead::Dash:
        if (j < n && s[j] == '-') {
          j = s.find('\n', i);
          if (j == std::string_view::npos) j = n;
          kind = TokenKind::Comment;
        }
        break;
      case Lead::Slash:
        if (j < n && s[j] == '*') {
          j = s.find("*/", i + 2);
          j = j == std::string_view::npos ? n : j + 2;
          kind = TokenKind::Comment;
        }
        break;
      case Lead::Quote:
        j = quotedEnd(s, i, '\'');
        kind = TokenKind::String;
        break;
      case Lead::DoubleQuote:
        j = quotedEnd(s, i, '"');
        kind = TokenKind::QuotedName;
        break;
      case Lead::Bracket:
        j = quotedEnd(s, i, ']');
        kind = TokenKind::QuotedName;
        break;
      case Lead::Dot:
        if (j < n && isDigit(s[j])) {
          j = numberEnd(s, i);
          kind = TokenKind::Number;
        }
        break;
      case Lead::Digit:
        j = numberEnd(s, i);
        kind = TokenKind::Number;
        break;
      case Lead::National:
        if (j < n && s[j] == '\'') {
          j = quotedEnd(s, j, '\'');
          kind = TokenKind::String;
          national = true;
          break;
        }
        [[fallthrough]];
      case Lead::Word: {
        // Names in Chinese are words too, and long ones.
        j = skipHighBytes(s, j);
        while (j < n && isWordByte(static_cast<unsigned char>(s[j]))) ++j;
        kind = TokenKind::Word;
        break;
      }
      case Lead::Other:
        // Two-character operators: <> <= >= != || == !< !>
        if (j < n) {
          const char d = s[j];
          if ((c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') ||
              (c == '!' && (d == '=' || d == '<' || d == '>')) || (c == '|' && d == '|') || (c == '=' && d == '='))
            ++j;
        }
        break;
    }
    if (!visit(Token{kind, std::string_view(s.data() + i, j - i), national})) return;
    i = j;
  }
}

}  // namespace casesync::db::tsql
