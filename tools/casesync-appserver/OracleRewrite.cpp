/*
 * Turns Oracle-dialect command text into SQLite text by working on the token list from
 * tokenizeSql, then cutting and joining slices of the original text, so quoted values and the
 * spacing inside a kept span stay as written. A plain statement first loses its trailing
 * semicolons and then gets at most one rewrite: rownum-to-LIMIT is tried before the DELETE one. A
 * DECLARE or BEGIN block goes through BlockPlanner instead. It walks the tokens once with a cursor
 * and records each SELECT INTO as a parenthesised subquery. It pastes that subquery wherever the
 * variable appears later and emits one SqliteStep per IF and per plain statement, each plain text
 * passed back through rewriteOracleForSqlite.
 */
#include "OracleRewrite.h"

#include <strings.h>

#include <charconv>
#include <optional>

#include "SqlTokens.h"

namespace casesync::appserver {

namespace {

using Tokens = std::vector<Token>;

// The source text from token a to token b-1, as the client wrote it.
std::string_view slice(std::string_view sql, const Tokens& t, std::size_t a, std::size_t b) {
  // An empty range gives empty text, which is also what an empty token list becomes, so a command
  // of only comments or semicolons rewrites to "". Text before the first token and after the last,
  // such as comments, is left out.
  if (a >= b) return {};
  return sql.substr(t[a].begin, t[b - 1].end - t[a].begin);
}

// Index of the ')' matching the '(' at `open`, or npos.
std::size_t matchingParen(std::string_view sql, const Tokens& t, std::size_t open) {
  // Depth counts from the token at open, so a ')' closing a parenthesis opened earlier never
  // matches; an unbalanced tail gives npos.
  int depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    if (isSymbol(sql, t[i], "(")) ++depth;
    if (isSymbol(sql, t[i], ")") && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// from_chars must consume the whole text, so "10" gives 10 but "10.5" or "10x" gives nothing; a
// leading minus is accepted.
std::optional<long long> wholeNumber(std::string_view text) {
  long long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// "… WHERE rownum <= N" at the very end -> "… LIMIT N".
std::optional<std::string> rewriteRownum(std::string_view sql, const Tokens& t) {
  // The pattern needs WHERE rownum op N as the last four tokens plus at least one token in front
  // of them, hence five.
  const std::size_t n = t.size();
  if (n < 5) return std::nullopt;
  const Token& where = t[n - 4];
  const Token& rownum = t[n - 3];
  const Token& op = t[n - 2];
  if (!isKeyword(sql, where, "WHERE") || !isKeyword(sql, rownum, "rownum")) return std::nullopt;
  bool lessEqual = isSymbol(sql, op, "<=");
  if (!lessEqual && !isSymbol(sql, op, "<")) return std::nullopt;
  auto limit = wholeNumber(tokenText(sql, t[n - 1]));
  if (!limit) return std::nullopt;
  // Strict less-than keeps one row fewer: "rownum < 10" becomes LIMIT 9, and "rownum < 0" or
  // "rownum <= -3" clamp to LIMIT 0.
  long long rows = lessEqual ? *limit : *limit - 1;
  if (rows < 0) rows = 0;
  std::string suffix = " LIMIT " + std::to_string(rows);

  // SELECT * FROM ( inner ) WHERE rownum<=N: Oracle numbers the inner query's
  // rows in its own order, so the inner query with a LIMIT is the exact
  // equivalent, and it keeps its ORDER BY where SQLite can see it.
  const std::size_t body = n - 4;  // tokens before WHERE
  // Example: "SELECT * FROM (SELECT a FROM t ORDER BY a) WHERE rownum <= 10" has its closing ')'
  // just before WHERE, so it becomes "SELECT a FROM t ORDER BY a LIMIT 10". When the ')' closes
  // earlier, the outer query is kept whole.
  if (body >= 5 && isKeyword(sql, t[0], "SELECT") && isSymbol(sql, t[1], "*") && isKeyword(sql, t[2], "FROM") &&
      isSymbol(sql, t[3], "(") && matchingParen(sql, t, 3) == body - 1 && isKeyword(sql, t[4], "SELECT"))
    return std::string(slice(sql, t, 4, body - 1)) + suffix;
  // Otherwise the LIMIT replaces the rownum condition after everything before WHERE: "SELECT a
  // FROM t WHERE rownum < 3" becomes "SELECT a FROM t LIMIT 2".
  return std::string(slice(sql, t, 0, body)) + suffix;
}

// "DELETE table …" -> "DELETE FROM table …".
std::optional<std::string> rewriteDelete(std::string_view sql, const Tokens& t) {
  // Only a DELETE whose second token is a plain or double-quoted name qualifies; "DELETE FROM t"
  // and "DELETE 'x'" give nothing.
  if (t.size() < 2 || !isKeyword(sql, t[0], "DELETE") || isKeyword(sql, t[1], "FROM")) return std::nullopt;
  if (t[1].kind != TokenKind::Word && t[1].kind != TokenKind::QuotedName) return std::nullopt;
  // The keyword is copied from the source, so the client's letter case survives: "delete t where
  // id=1" becomes "delete FROM t where id=1".
  std::string out(slice(sql, t, 0, 1));
  out += " FROM ";
  out += slice(sql, t, 1, t.size());
  return out;
}

}  // namespace

// Trailing semicolons are not stripped here and stay in a rewritten text; an unmatched command
// comes back byte for byte, comments and spacing included.
std::string addDeleteFrom(std::string_view command) {
  if (auto r = rewriteDelete(command, tokenizeSql(command))) return *r;
  return std::string(command);
}

namespace {

std::string rewriteTokens(std::string_view sql, Tokens t) {
  while (!t.empty() && isSymbol(sql, t.back(), ";")) t.pop_back();
  if (auto r = rewriteRownum(sql, t)) return *r;
  if (auto r = rewriteDelete(sql, t)) return *r;
  return std::string(slice(sql, t, 0, t.size()));
}

// ---- anonymous blocks -------------------------------------------------

struct Variable {
  // Taken from the first token of its declaration and matched without ASCII case.
  std::string name;
  std::string definition;  // "(SELECT … FROM …)", empty until assigned
};

// Walks one DECLARE … BEGIN … END block left to right with pos_ as the cursor into t_; each helper
// starts at pos_ and leaves it just past what it consumed. Any shape outside the subset throws
// UnsupportedBlock through fail, so a caller gets a whole plan or none.
class BlockPlanner {
 public:
  explicit BlockPlanner(std::string_view sql) : sql_(sql), t_(tokenizeSql(sql)) {}

  std::vector<db::SqliteStep> plan() {
    expectKeyword("DECLARE");
    while (!atKeyword("BEGIN")) {
      if (atEnd()) fail("BEGIN missing after the declarations");
      // Only the declaration's first token is kept; its type and anything else up to ';' is
      // skipped, so "n NUMBER := 0;" declares n with no definition.
      vars_.push_back({std::string(tokenText(sql_, t_[pos_])), {}});
      skipPast(";");
    }
    ++pos_;
    while (!atKeyword("END")) {
      if (atEnd()) fail("END missing at the end of the block");
      if (atKeyword("IF")) {
        planIf();
      } else if (atKeyword("SELECT") && intoAt() != npos) {
        assign();
      } else {
        // A step with no condition, one rewritten statement and no otherwise branch.
        steps_.push_back({{}, {statementUntilSemicolon()}, {}});
      }
    }
    ++pos_;  // END
    // An optional label, as in "END blk;", is skipped, then any semicolons.
    if (!atEnd() && t_[pos_].kind == TokenKind::Word) ++pos_;  // END label
    while (!atEnd() && isSymbol(sql_, t_[pos_], ";")) ++pos_;
    if (!atEnd()) fail("text after the block's END");
    return std::move(steps_);
  }

 private:
  static constexpr std::size_t npos = std::string_view::npos;

  [[noreturn]] void fail(const std::string& what) const {
    throw UnsupportedBlock("cannot run this PL/SQL block on SQLite: " + what);
  }
  bool atEnd() const { return pos_ >= t_.size(); }
  bool atKeyword(std::string_view k) const { return !atEnd() && isKeyword(sql_, t_[pos_], k); }
  void expectKeyword(std::string_view k) {
    if (!atKeyword(k)) fail(std::string(k) + " expected");
    ++pos_;
  }
  void skipPast(std::string_view symbol) {
    while (!atEnd() && !isSymbol(sql_, t_[pos_], symbol)) ++pos_;
    if (atEnd()) fail("\"" + std::string(symbol) + "\" missing");
    ++pos_;
  }
  // End of the statement that starts at pos_: the ';' outside parentheses.
  std::size_t semicolonFrom(std::size_t from) const {
    int depth = 0;
    for (std::size_t i = from; i < t_.size(); ++i) {
      if (isSymbol(sql_, t_[i], "(")) ++depth;
      else if (isSymbol(sql_, t_[i], ")")) --depth;
      else if (depth == 0 && isSymbol(sql_, t_[i], ";")) return i;
    }
    return npos;
  }
  // Only an INTO at parenthesis depth zero counts, so one inside a subquery is ignored. When the
  // statement has no ';', the search runs to the last token.
  std::size_t intoAt() const {
    std::size_t end = semicolonFrom(pos_);
    int depth = 0;
    for (std::size_t i = pos_; i < end && i < t_.size(); ++i) {
      if (isSymbol(sql_, t_[i], "(")) ++depth;
      else if (isSymbol(sql_, t_[i], ")")) --depth;
      else if (depth == 0 && isKeyword(sql_, t_[i], "INTO")) return i;
    }
    return npos;
  }

  const Variable* variableOf(const Token& tok) const {
    if (tok.kind != TokenKind::Word) return nullptr;
    for (const auto& v : vars_)
      if (isKeyword(sql_, tok, v.name)) return &v;
    return nullptr;
  }

  // The tokens [a, b) as text with every variable replaced by its query.
  std::string substituted(std::size_t a, std::size_t b) const {
    std::string out;
    for (std::size_t i = a; i < b; ++i) {
      // The source text between tokens, spaces and comments included, is copied so the output
      // keeps the client's layout.
      if (i > a) out += sql_.substr(t_[i - 1].end, t_[i].begin - t_[i - 1].end);
      // Only Word tokens can be variables, so a quoted 'n' or "n" is never replaced.
      if (const Variable* v = variableOf(t_[i])) {
        if (v->definition.empty()) fail("variable " + v->name + " used before it is assigned");
        // The definition is query text, so it is evaluated again in each step that uses it,
        // against the database as it stands when that step runs.
        out += v->definition;
      } else {
        out += tokenText(sql_, t_[i]);
      }
    }
    return out;
  }

  std::string statementUntilSemicolon() {
    std::size_t end = semicolonFrom(pos_);
    if (end == npos) fail("\";\" missing after a statement");
    std::string text = substituted(pos_, end);
    pos_ = end + 1;
    // Statements inside the block get the same single-statement rewrites (rownum, DELETE) after
    // substitution.
    return rewriteOracleForSqlite(text);
  }

  // SELECT list INTO v FROM … ;
  void assign() {
    std::size_t into = intoAt();
    std::size_t end = semicolonFrom(pos_);
    if (end == npos) fail("\";\" missing after SELECT … INTO");
    // INTO must be followed by exactly one name and then FROM; "INTO a, b FROM" fails here.
    if (into + 2 >= end || !isKeyword(sql_, t_[into + 2], "FROM")) fail("SELECT … INTO takes one variable");
    Variable* target = nullptr;
    for (auto& v : vars_)
      if (isKeyword(sql_, t_[into + 1], v.name)) target = &v;
    if (!target) fail("SELECT INTO an undeclared variable");
    // Example: "SELECT COUNT(*) INTO n FROM t WHERE id = 1;" sets n to "(SELECT COUNT(*) FROM t
    // WHERE id = 1)". Variables used here are substituted now, so assigning them again later does
    // not change this definition.
    std::string def = "(SELECT " + substituted(pos_ + 1, into) + " " + substituted(into + 2, end) + ")";
    target->definition = std::move(def);
    pos_ = end + 1;
  }

  // Statements up to (not including) one of the branch ends.
  std::vector<std::string> branch() {
    std::vector<std::string> out;
    while (!atKeyword("ELSE") && !atKeyword("END")) {
      if (atEnd()) fail("END IF missing");
      if (atKeyword("IF")) fail("nested IF");
      if (atKeyword("ELSIF")) fail("ELSIF");
      out.push_back(statementUntilSemicolon());
    }
    return out;
  }

  void planIf() {
    ++pos_;  // IF
    std::size_t condBegin = pos_;
    while (!atKeyword("THEN")) {
      if (atEnd()) fail("THEN missing");
      ++pos_;
    }
    db::SqliteStep step;
    // Wrapping makes SQLite answer 1 or 0: "IF n > 0 THEN" with n as above becomes "SELECT CASE
    // WHEN (SELECT COUNT(*) FROM t WHERE id = 1) > 0 THEN 1 ELSE 0 END".
    step.condition = "SELECT CASE WHEN " + substituted(condBegin, pos_) + " THEN 1 ELSE 0 END";
    ++pos_;  // THEN
    step.statements = branch();
    if (atKeyword("ELSE")) {
      ++pos_;
      step.otherwise = branch();
    }
    expectKeyword("END");
    expectKeyword("IF");
    if (atEnd() || !isSymbol(sql_, t_[pos_], ";")) fail("\";\" missing after END IF");
    ++pos_;
    steps_.push_back(std::move(step));
  }

  std::string_view sql_;
  Tokens t_;
  std::size_t pos_ = 0;
  std::vector<Variable> vars_;
  std::vector<db::SqliteStep> steps_;
};

}  // namespace

std::string rewriteOracleForSqlite(std::string_view statement) {
  return rewriteTokens(statement, tokenizeSql(statement));
}

std::vector<db::SqliteStep> planOracleForSqlite(std::string_view command) {
  Tokens t = tokenizeSql(command);
  if (!t.empty() && (isKeyword(command, t[0], "DECLARE") || isKeyword(command, t[0], "BEGIN"))) {
    if (isKeyword(command, t[0], "BEGIN")) {
      // A block without declarations: the same planner, with none.
      std::string withDeclare = "DECLARE BEGIN" + std::string(command.substr(t[0].end));
      return BlockPlanner(withDeclare).plan();
    }
    return BlockPlanner(command).plan();
  }
  // Any other command is one step: no condition, its rewritten text, no otherwise branch.
  return {db::SqliteStep{{}, {rewriteTokens(command, std::move(t))}, {}}};
}

}  // namespace casesync::appserver
