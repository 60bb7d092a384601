#include "db/TsqlDialect.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "db/Error.h"
#include "db/TsqlSyntax.h"

namespace casesync::db {

using namespace std::string_view_literals;

namespace tsql {

// ---------------------------------------------------------------------------
// Tree and emission

std::vector<Node> buildTree(const std::vector<Token>& tokens) {
  // Each level's size is counted first, so no level reallocates while it fills.
  std::vector<std::size_t> sizes(tokens.size() + 1, 0);  // [i]: nodes directly inside the "(" at i; [n]: the root
  {
    std::vector<std::size_t> open{tokens.size()};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.kind == TokenKind::Punct && t.text == ")" && open.size() > 1) {
        open.pop_back();
        continue;
      }
      ++sizes[open.back()];
      if (t.kind == TokenKind::Punct && t.text == "(") open.push_back(i);
    }
  }
  std::vector<Node> root;
  root.reserve(sizes.back());
  std::vector<std::vector<Node>*> stack{&root};
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::Punct && t.text == "(") {
      Node g;
      g.tok = t;
      g.group = true;
      g.closed = false;
      g.kids.reserve(sizes[i]);
      stack.back()->push_back(std::move(g));
      stack.push_back(&stack.back()->back().kids);
    } else if (t.kind == TokenKind::Punct && t.text == ")" && stack.size() > 1) {
      stack.pop_back();
      stack.back()->back().closed = true;
    } else {
      Node n;
      n.tok = t;
      stack.back()->push_back(std::move(n));
    }
  }
  return root;
}

bool significant(const Node& n) {
  return n.group || (n.tok.kind != TokenKind::Space && n.tok.kind != TokenKind::Comment);
}
bool isWord(const Node& n, std::string_view keyword) { return !n.group && tsql::isWord(n.tok, keyword); }
bool isPunct(const Node& n, std::string_view p) {
  return !n.group && n.tok.kind == TokenKind::Punct && n.tok.text == p;
}

std::size_t nextSignificant(std::span<const Node> level, std::size_t i) {
  for (std::size_t j = i + 1; j < level.size(); ++j)
    if (significant(level[j])) return j;
  return npos;
}

std::size_t firstSignificant(std::span<const Node> level) {
  for (std::size_t j = 0; j < level.size(); ++j)
    if (significant(level[j])) return j;
  return npos;
}

std::size_t prevSignificant(std::span<const Node> level, std::size_t i) {
  for (std::size_t j = i; j-- > 0;)
    if (significant(level[j])) return j;
  return npos;
}

namespace {

// SQLite reads a statement's text only up to a NUL byte, so a literal holding
// one would cut the statement short and fail it, though SQL Server stores
// such a value. The literal becomes the same text joined from its pieces:
// 'a<NUL>b' -> ('a'||char(0)||'b').
void emitLiteral(std::string_view literal, std::string& out) {
  const bool closed = literal.size() >= 2 && literal.back() == '\'';
  if (!closed || literal.find('\0') == std::string_view::npos) {
    out += literal;
    return;
  }
  std::string_view inside = literal.substr(1, literal.size() - 2);
  out += "('";
  for (char c : inside) {
    if (c == '\0') out += "'||char(0)||'";
    else out += c;
  }
  out += "')";
}

void emitNode(const Node& n, std::string& out) {
  out += n.before;
  if (n.replacement) {
    out += *n.replacement;
  } else if (n.group) {
    out += '(';
    for (const Node& k : n.kids) emitNode(k, out);
    if (n.closed) out += ')';
  } else if (n.tok.kind == TokenKind::String) {
    // SQLite has no N'…'; its strings are Unicode already.
    emitLiteral(n.tok.national ? n.tok.text.substr(1) : n.tok.text, out);
  } else {
    out += n.tok.text;
  }
  out += n.after;
}

std::string emitRange(std::span<const Node> level, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) emitNode(level[i], out);
  return out;
}

std::string trimmed(std::string s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

void blank(Node& n) { n.replacement = std::string(); }

int toInt(std::string_view digits) {
  int n = -1;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return n;
}

// ---------------------------------------------------------------------------
// Word classes

bool isOneOf(const Node& n, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return isWord(n, w); });
}

// Words that cannot be an operand or a table alias. Called for every word of
// every statement, so it rejects names in other scripts without comparing.
constexpr std::array<std::string_view, 59> kKeywords{{
    "all", "alter", "and", "as", "asc", "begin", "between", "by", "case", "collate", "create", "cross",
    "default", "delete", "desc", "distinct", "drop", "else", "end", "escape", "except", "exists", "from",
    "full", "group", "having", "if", "in", "index", "indexed", "inner", "insert", "intersect", "into", "is",
    "join", "left", "like", "limit", "not", "on", "option", "or", "order", "outer", "return", "right",
    "select", "set", "table", "then", "top", "union", "update", "using", "values", "when", "where", "with"
}};

bool isKeyword(const Node& n) {
  if (n.group || n.tok.kind != TokenKind::Word) return false;
  const std::string_view w = n.tok.text;
  char lower[16];
  if (w.size() < 2 || w.size() > sizeof lower) return false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return std::binary_search(kKeywords.begin(), kKeywords.end(), std::string_view(lower, w.size()));
}

bool isOperand(const Node& n) {
  if (n.group) return true;
  switch (n.tok.kind) {
    case TokenKind::String:
    case TokenKind::Number:
    case TokenKind::QuotedName:
      return true;
    case TokenKind::Word:
      return !isKeyword(n);
    case TokenKind::Punct:
      return n.tok.text == "?";
    default:
      return false;
  }
}

bool isCharType(const Node& n) {
  return isOneOf(n, {"char"sv, "varchar"sv, "nchar"sv, "nvarchar"sv, "text"sv, "ntext"sv, "sysname"sv});
}

std::vector<std::pair<std::size_t, std::size_t>> splitArgs(std::span<const Node> kids) {
  std::vector<std::pair<std::size_t, std::size_t>> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    if (isPunct(kids[i], ",")) {
      args.emplace_back(start, i);
      start = i + 1;
    }
  }
  args.emplace_back(start, kids.size());
  return args;
}

std::size_t firstSignificantIn(std::span<const Node> level, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (significant(level[i])) return i;
  return npos;
}

std::size_t countSignificant(std::span<const Node> level, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += significant(level[i]) ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------
// Functions: GETDATE(), LEN(x), CONVERT(type, x[, style]), ISNULL(a, b)

// GETDATE() is the server's local wall-clock time; SQL Server shows it to the
// millisecond, and the exchange stores and compares it as that text.
constexpr std::string_view kNowFormat = "%Y-%m-%d %H:%M:%f";
constexpr std::string_view kNowArgs = "'now','localtime'";

bool isGetdateCall(std::span<const Node> level, std::size_t word) {
  if (!isWord(level[word], "getdate")) return false;
  std::size_t g = nextSignificant(level, word);
  return g != npos && level[g].group && firstSignificant(level[g].kids) == npos;
}

struct DateStyle {
  int style;
  std::string_view format;
  int length;
};
constexpr std::array<DateStyle, 14> kDateStyles{{
    {20, "%Y-%m-%d %H:%M:%S", 19},
    {120, "%Y-%m-%d %H:%M:%S", 19},
    {21, "%Y-%m-%d %H:%M:%f", 23},
    {25, "%Y-%m-%d %H:%M:%f", 23},
    {121, "%Y-%m-%d %H:%M:%f", 23},
    {23, "%Y-%m-%d", 10},
    {8, "%H:%M:%S", 8},
    {24, "%H:%M:%S", 8},
    {108, "%H:%M:%S", 8},
    {102, "%Y.%m.%d", 10},
    {111, "%Y/%m/%d", 10},
    {112, "%Y%m%d", 8},
    {114, "%H:%M:%f", 12},
    {126, "%Y-%m-%dT%H:%M:%f", 23},
}};

// CONVERT(type, value[, style]) for the conversions the exchange uses; any
// other form is left as written, so SQLite rejects it rather than guessing.
std::optional<std::string> rewriteConvert(std::span<const Node> args) {
  auto ranges = splitArgs(args);
  if (ranges.size() < 2 || ranges.size() > 3) return std::nullopt;

  // The target type: a word, optionally with "(length)".
  auto [tb, te] = ranges[0];
  std::size_t typeAt = firstSignificantIn(args, tb, te);
  if (typeAt == npos || args[typeAt].group || args[typeAt].tok.kind != TokenKind::Word) return std::nullopt;
  const Node& type = args[typeAt];
  int length = -1;
  std::size_t lenAt = nextSignificant(args, typeAt);
  if (lenAt != npos && lenAt < te) {
    const Node& g = args[lenAt];
    if (!g.group || countSignificant(args, tb, te) != 2) return std::nullopt;
    std::size_t num = firstSignificant(g.kids);
    if (num == npos || g.kids[num].tok.kind != TokenKind::Number || nextSignificant(g.kids, num) != npos)
      return std::nullopt;
    length = toInt(g.kids[num].tok.text);
  }

  auto [vb, ve] = ranges[1];
  std::string value = trimmed(emitRange(args, vb, ve));
  if (value.empty()) return std::nullopt;

  if (isOneOf(type, {"int"sv, "bigint"sv, "smallint"sv, "tinyint"sv, "bit"sv})) {
    if (ranges.size() == 3) return std::nullopt;
    return "CAST(" + value + " AS INTEGER)";
  }
  if (isOneOf(type, {"float"sv, "real"sv, "decimal"sv, "numeric"sv, "money"sv, "smallmoney"sv})) {
    if (ranges.size() == 3) return std::nullopt;
    return "CAST(" + value + " AS REAL)";
  }
  if (isOneOf(type, {"datetime"sv, "smalldatetime"sv, "date"sv, "datetime2"sv})) {
    if (ranges.size() == 3) return std::nullopt;
    return "(" + value + ")";
  }
  if (!isCharType(type)) return std::nullopt;

  const bool fixedWidth = isOneOf(type, {"char"sv, "nchar"sv});
  if (length < 0) length = 30;  // SQL Server's width when none is given

  if (ranges.size() == 2) {
    std::string cast = "CAST(" + value + " AS TEXT)";
    return "substr(" + cast + ",1," + std::to_string(length) + ")";
  }

  auto [sb, se] = ranges[2];
  std::size_t styleAt = firstSignificantIn(args, sb, se);
  if (styleAt == npos || args[styleAt].tok.kind != TokenKind::Number || countSignificant(args, sb, se) != 1)
    return std::nullopt;
  const int style = toInt(args[styleAt].tok.text);
  auto found = std::find_if(kDateStyles.begin(), kDateStyles.end(), [&](const DateStyle& d) { return d.style == style; });
  if (found == kDateStyles.end()) return std::nullopt;

  std::size_t valueStart = firstSignificantIn(args, vb, ve);
  const bool now = valueStart != npos && isGetdateCall(args, valueStart) &&
                   countSignificant(args, vb, ve) == 2;
  std::string text = "strftime('" + std::string(found->format) + "'," +
                     (now ? std::string(kNowArgs) : value) + ")";
  // The result is cut to the declared width; a char(n) wider than the text is blank-padded.
  if (length < found->length) return "substr(" + text + ",1," + std::to_string(length) + ")";
  if (fixedWidth && length > found->length)
    return "(" + text + "||'" + std::string(static_cast<std::size_t>(length - found->length), ' ') + "')";
  return text;
}

void rewriteFunctions(std::span<Node> level) {
  for (std::size_t i = 0; i < level.size(); ++i) {
    Node& w = level[i];
    if (w.group || w.tok.kind != TokenKind::Word) continue;
    std::size_t g = nextSignificant(level, i);
    if (g == npos || !level[g].group || !level[g].closed) continue;
    // A qualified name such as t.len(…) is not the built-in function.
    std::size_t p = prevSignificant(level, i);
    if (p != npos && isPunct(level[p], ".")) continue;

    std::optional<std::string> out;
    std::vector<Node>& kids = level[g].kids;
    if (isGetdateCall(level, i)) {
      std::string now = "strftime('" + std::string(kNowFormat) + "'," + std::string(kNowArgs) + ")";
      // A column default must be a parenthesised expression in SQLite.
      out = (p != npos && isWord(level[p], "default")) ? "(" + now + ")" : now;
    } else if (isWord(w, "len") && firstSignificant(kids) != npos && splitArgs(kids).size() == 1) {
      // LEN counts characters and ignores trailing blanks, leading ones count.
      out = "length(rtrim(" + trimmed(emit(kids)) + ",' '))";
    } else if (isWord(w, "convert")) {
      out = rewriteConvert(kids);
    } else if (isWord(w, "isnull") && splitArgs(kids).size() == 2) {
      out = "ifnull(" + emit(kids) + ")";
    }
    if (!out) continue;
    w.replacement = std::move(*out);
    for (std::size_t k = i + 1; k <= g; ++k) blank(level[k]);
    i = g;
  }
}

// ---------------------------------------------------------------------------
// Catalogue tables

// SQL Server's catalogue, as far as the exchange reads it, over sqlite_master.
// Names compare without letter case there, so the name columns carry NOCASE.
constexpr std::string_view kSysObjects =
    "(SELECT name COLLATE NOCASE AS name, rowid AS id, "
    "CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' WHEN 'trigger' THEN 'TR' END COLLATE NOCASE AS xtype, "
    "CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' WHEN 'trigger' THEN 'TR' END COLLATE NOCASE AS type "
    "FROM sqlite_master WHERE type IN ('table','view','trigger') AND name NOT LIKE 'sqlite!_%' ESCAPE '!')";
constexpr std::string_view kSysIndexes =
    "(SELECT i.name COLLATE NOCASE AS name, "
    "(SELECT t.rowid FROM sqlite_master t WHERE t.type='table' AND t.name=i.tbl_name) AS id "
    "FROM sqlite_master i WHERE i.type='index')";

void rewriteCatalogue(std::span<Node> level) {
  for (std::size_t i = 0; i < level.size(); ++i) {
    Node& n = level[i];
    const bool objects = isWord(n, "sysobjects");
    if (!objects && !isWord(n, "sysindexes")) continue;
    std::size_t p = prevSignificant(level, i), q = nextSignificant(level, i);
    if (p != npos && isPunct(level[p], ".")) continue;  // a column of an alias that happens to be named so
    if (q != npos && (isPunct(level[q], ".") || level[q].group)) continue;
    std::string sub(objects ? kSysObjects : kSysIndexes);
    // Keep the written name as the alias, so sysobjects.name still resolves.
    const bool aliased = q != npos && level[q].tok.kind == TokenKind::Word && (isWord(level[q], "as") || !isKeyword(level[q]));
    n.replacement = aliased ? sub : sub + " AS " + std::string(n.tok.text);
  }
}

// ---------------------------------------------------------------------------
// Table hints: WITH (INDEX(x)), WITH (NOLOCK), …

bool isTableHint(const Node& n) {
  return isOneOf(n, {"index"sv, "nolock"sv, "readuncommitted"sv, "readcommitted"sv, "repeatableread"sv, "serializable"sv,
                     "holdlock"sv, "updlock"sv, "xlock"sv, "rowlock"sv, "paglock"sv, "tablock"sv, "tablockx"sv, "readpast"sv,
                     "nowait"sv, "forceseek"sv, "forcescan"sv, "noexpand"sv, "readcommittedlock"sv});
}

// Hints are dropped. They only steer SQL Server's plan; SQLite's own planner
// picks an index for the equality selections the exchange makes, while
// INDEXED BY would turn a missing or unusable index into a failed statement.
void dropTableHints(std::span<Node> level) {
  for (std::size_t i = 0; i < level.size(); ++i) {
    if (!isWord(level[i], "with")) continue;
    std::size_t g = nextSignificant(level, i);
    std::size_t p = prevSignificant(level, i);
    if (g == npos || !level[g].group || p == npos) continue;
    if (!(level[p].tok.kind == TokenKind::Word || level[p].tok.kind == TokenKind::QuotedName) || level[p].group ||
        isKeyword(level[p]))
      continue;
    std::size_t first = firstSignificant(level[g].kids);
    if (first == npos || !isTableHint(level[g].kids[first])) continue;
    for (std::size_t k = i; k <= g; ++k) blank(level[k]);
    i = g;
  }
}

// ---------------------------------------------------------------------------
// String concatenation: T-SQL's + on strings is SQLite's ||.

bool isStringFunction(const Node& name) {
  return isOneOf(name, {"ltrim"sv, "rtrim"sv, "upper"sv, "lower"sv, "substring"sv, "substr"sv, "left"sv, "right"sv, "replace"sv,
                        "char"sv, "nchar"sv, "space"sv, "str"sv, "stuff"sv, "replicate"sv, "reverse"sv});
}

bool groupIsStringy(std::span<const Node> kids) {
  std::size_t first = firstSignificant(kids);
  if (first != npos && isWord(kids[first], "select")) {
    // (SELECT 'x' …): a string only when the selected expression begins with a literal.
    std::size_t second = nextSignificant(kids, first);
    return second != npos && kids[second].tok.kind == TokenKind::String && !kids[second].group;
  }
  for (const Node& k : kids) {
    if (k.group) continue;
    if (k.tok.kind == TokenKind::String) return true;
    if (k.tok.kind == TokenKind::Word && isKeyword(k)) return false;
    if (k.tok.kind == TokenKind::Punct && k.tok.text != "+" && k.tok.text != "||" && k.tok.text != "?") return false;
  }
  return false;
}

bool callIsStringy(const Node& name, const Node& args) {
  if (isStringFunction(name)) return true;
  if (isWord(name, "convert")) {
    std::size_t t = firstSignificant(args.kids);
    return t != npos && isCharType(args.kids[t]);
  }
  if (isWord(name, "cast")) {
    // CAST(x AS VARCHAR(n)): the type follows the last AS.
    for (std::size_t k = args.kids.size(); k-- > 0;) {
      if (isWord(args.kids[k], "as")) {
        std::size_t t = nextSignificant(args.kids, k);
        return t != npos && isCharType(args.kids[t]);
      }
    }
  }
  return false;
}

enum class OperandKind { None, String, Number, Other };

OperandKind leftOperand(std::span<const Node> level, std::size_t plus) {
  std::size_t k = prevSignificant(level, plus);
  if (k == npos || !isOperand(level[k])) return OperandKind::None;
  const Node& n = level[k];
  if (n.group) {
    std::size_t f = prevSignificant(level, k);
    if (f != npos && level[f].tok.kind == TokenKind::Word && !isKeyword(level[f]))
      return callIsStringy(level[f], n) ? OperandKind::String : OperandKind::Other;
    return groupIsStringy(n.kids) ? OperandKind::String : OperandKind::Other;
  }
  if (n.tok.kind == TokenKind::String) return OperandKind::String;
  if (n.tok.kind == TokenKind::Number) return OperandKind::Number;
  return OperandKind::Other;
}

OperandKind rightOperand(std::span<const Node> level, std::size_t plus) {
  std::size_t k = nextSignificant(level, plus);
  if (k == npos) return OperandKind::None;
  const Node& n = level[k];
  if (n.group) return groupIsStringy(n.kids) ? OperandKind::String : OperandKind::Other;
  if (n.tok.kind == TokenKind::String) return OperandKind::String;
  if (n.tok.kind == TokenKind::Number) return OperandKind::Number;
  if (n.tok.kind == TokenKind::Punct && n.tok.text == "-") {
    std::size_t m = nextSignificant(level, k);
    return m != npos && level[m].tok.kind == TokenKind::Number && !level[m].group ? OperandKind::Number
                                                                                   : OperandKind::Other;
  }
  if (n.tok.kind == TokenKind::Word && !isKeyword(n)) {
    std::size_t g = nextSignificant(level, k);
    if (g != npos && level[g].group) return callIsStringy(n, level[g]) ? OperandKind::String : OperandKind::Other;
  }
  return OperandKind::Other;
}

// A + becomes || when one side is a string and the other is not a number
// (SQL Server turns 1 + '2' into 3). + is left-associative, so once a chain
// has produced a string every later + in it concatenates too.
void rewriteConcatenation(std::span<Node> level) {
  bool inString = false;
  for (std::size_t i = 0; i < level.size(); ++i) {
    Node& n = level[i];
    if (!significant(n) || n.group) continue;
    if (n.tok.kind == TokenKind::Punct) {
      const std::string_view p = n.tok.text;
      if (p == "+") {
        OperandKind l = leftOperand(level, i), r = rightOperand(level, i);
        if (l == OperandKind::None) continue;  // unary plus
        const bool concat = inString || (l == OperandKind::String && r != OperandKind::Number) ||
                            (r == OperandKind::String && l != OperandKind::Number);
        if (concat) {
          n.replacement = "||";
          inString = true;
        }
      } else if (p != "-" && p != "*" && p != "/" && p != "%" && p != "." && p != "?") {
        inString = false;
      }
    } else if (n.tok.kind == TokenKind::Word && isKeyword(n)) {
      inString = false;
    }
  }
}

// ---------------------------------------------------------------------------
// SELECT TOP n → LIMIT n

bool isCompoundOperator(const Node& n) { return isOneOf(n, {"union"sv, "except"sv, "intersect"sv}); }

void rewriteTop(std::span<Node> level) {
  for (std::size_t i = 0; i < level.size(); ++i) {
    if (!isWord(level[i], "select")) continue;
    std::size_t top = nextSignificant(level, i);
    if (top != npos && isOneOf(level[top], {"distinct"sv, "all"sv})) top = nextSignificant(level, top);
    if (top == npos || !isWord(level[top], "top")) continue;
    std::size_t count = nextSignificant(level, top);
    if (count == npos) continue;
    const Node& c = level[count];
    if (!(c.group || c.tok.kind == TokenKind::Number)) continue;
    std::size_t after = nextSignificant(level, count);
    // TOP n PERCENT and WITH TIES have no SQLite form: left for SQLite to reject.
    if (after != npos && (isWord(level[after], "percent") || isWord(level[after], "with"))) continue;
    std::string n = c.group ? trimmed(emit(c.kids)) : std::string(c.tok.text);

    // This SELECT ends at a compound operator, a ";" or the end of the level.
    bool compound = false;
    for (std::size_t k = prevSignificant(level, i); k != npos; k = prevSignificant(level, k)) {
      if (isPunct(level[k], ";")) break;
      if (isCompoundOperator(level[k])) {
        compound = true;
        break;
      }
    }
    std::size_t end = level.size();
    for (std::size_t k = count + 1; k < level.size(); ++k) {
      if (isPunct(level[k], ";")) {
        end = k;
        break;
      }
      if (isCompoundOperator(level[k])) {
        compound = true;
        end = k;
        break;
      }
    }
    if (compound && end == level.size()) {
      // The last SELECT of a compound: a final ORDER BY sorts the whole compound.
      for (std::size_t k = count + 1; k < end; ++k)
        if (isWord(level[k], "order")) end = k;
    }
    std::size_t last = prevSignificant(level, end);
    if (last == npos || last < count) continue;

    for (std::size_t k = top; k <= count; ++k) blank(level[k]);
    if (count + 1 < level.size() && level[count + 1].tok.kind == TokenKind::Space) blank(level[count + 1]);
    const std::string limit = " LIMIT " + n;
    // SQLite allows LIMIT only after the last SELECT of a compound; the
    // others become subqueries that keep their own limit.
    if (compound) {
      level[i].before = "SELECT * FROM (" + level[i].before;
      level[last].after += limit + ")";
    } else {
      level[last].after += limit;
    }
  }
}

// Each pass acts only on words listed in isTriggerWord (or on "+" and on
// literals): statements without them skip the passes.
void rewriteLevel(std::span<Node> level) {
  for (Node& n : level)
    if (n.group) rewriteLevel(n.kids);
  // Concatenation reads the operands as written, before functions are replaced.
  rewriteConcatenation(level);
  rewriteFunctions(level);
  rewriteCatalogue(level);
  dropTableHints(level);
  rewriteTop(level);
}

}  // namespace

std::string emit(std::span<const Node> level) { return emitRange(level, 0, level.size()); }

namespace {

bool needsRewrite(std::span<const Node> level) {
  for (const Node& n : level) {
    if (n.group ? needsRewrite(n.kids) : rewriteActsOn(n.tok)) return true;
  }
  return false;
}

// The text of nodes the rewrite leaves alone: their tokens as written.
void appendWritten(std::span<const Node> level, std::string& out) {
  for (const Node& n : level) {
    out += n.tok.text;
    if (!n.group) continue;
    appendWritten(n.kids, out);
    if (n.closed) out += ')';
  }
}

}  // namespace

// The words the rewrite acts on (rewriteLevel and the TRAN spelling below; a
// new rewrite adds its words here); a statement holding none of them, no "+"
// and no literal the emitter changes comes back as written.
constexpr std::string_view kTriggers[] = {"getdate", "len", "convert", "isnull", "sysobjects",
                                          "sysindexes", "with", "top", "tran"};
static_assert([] {
  for (std::string_view w : kTriggers)
    if (w.size() < kTriggerWordSizes[0] || w.size() > kTriggerWordSizes[1]) return false;
  return true;
}(), "kTriggerWordSizes must bound every word");

bool isTriggerWord(const Token& t) {
  static constexpr KeywordSet kTriggerSet(kTriggers);
  return kTriggerSet.contains(t);
}

std::string rewriteStatement(std::span<Node> statement) {
  std::size_t first = firstSignificant(statement);
  if (first == npos) return {};

  std::string out;
  if (needsRewrite(statement)) {
    // BEGIN TRAN / COMMIT TRAN: SQLite spells the word out.
    if (isOneOf(statement[first], {"begin"sv, "commit"sv, "rollback"sv})) {
      std::size_t t = nextSignificant(statement, first);
      if (t != npos && isWord(statement[t], "tran")) statement[t].replacement = "TRANSACTION";
    }
    rewriteLevel(statement);
    out = trimmed(emit(statement));
  } else {
    appendWritten(statement, out);
    out = trimmed(std::move(out));
  }
  // A trailing line comment would swallow whatever is joined after the statement.
  for (std::size_t k = statement.size(); k-- > 0;) {
    const Node& n = statement[k];
    if (!n.group && n.tok.kind == TokenKind::Space) continue;
    if (!n.group && n.tok.kind == TokenKind::Comment && n.tok.text.rfind("--", 0) == 0) out += '\n';
    break;
  }
  return out;
}

}  // namespace tsql

std::string rewriteTsqlForSqlite(std::string_view tsql) {
  std::string out;
  for (const SqliteStep& step : planTsqlForSqlite(tsql)) {
    if (!step.condition.empty()) {
      std::string msg = "an IF batch is not one SQLite statement; run it through planTsqlForSqlite";
      throw Error(msg, {ErrorRecord{"HY000", msg, 0}});
    }
    for (const std::string& s : step.statements) {
      if (!out.empty()) out += "; ";
      out += s;
    }
  }
  return out;
}

}  // namespace casesync::db
