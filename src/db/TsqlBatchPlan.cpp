// Splits a T-SQL batch into the statements SQLite runs one by one, and turns
// IF … BEGIN … END ELSE BEGIN … END into a condition query with two branches.
//
// T-SQL needs no ";" between statements, so a new statement also starts at a
// statement keyword on the outermost level (UPDATE a … UPDATE b …); inside
// INSERT … SELECT, a compound SELECT and CREATE/ALTER statements it does not.

#include <string_view>
#include <utility>

#include "db/Error.h"
#include "db/TsqlDialect.h"
#include "db/TsqlSyntax.h"

namespace casesync::db {

namespace {

using tsql::isPunct;
using tsql::isWord;
using tsql::Node;
using tsql::npos;

// Throws with SQLSTATE 42000 and the message prefixed. It never returns, so callers go on only
// when the batch was understood.
[[noreturn]] void unsupported(const std::string& what) {
  std::string msg = "T-SQL batch not understood: " + what;
  throw Error(msg, {ErrorRecord{"42000", msg, 0}});
}

// Words that begin a statement. A bare one on the outermost level ends the statement before it.
constexpr std::string_view kStarts[] = {"select", "insert", "update", "delete", "create", "drop",
                                        "alter",  "if",     "truncate", "begin",  "commit", "rollback"};

constexpr tsql::KeywordSet kStartSet(kStarts);

// A parenthesised group never counts, so a SELECT inside a subquery never splits the outer
// statement.
bool startsStatement(const Node& n) { return !n.group && kStartSet.contains(n.tok); }

class BatchParser {
 public:
  explicit BatchParser(std::vector<Node> nodes) : nodes_(std::move(nodes)) {}

  // Plain statements in a row share one step without a condition. Each IF makes its own step, and
  // a statement after an IF opens a new step. For example, UPDATE a UPDATE b IF x BEGIN … END
  // DELETE c gives three steps: the two UPDATEs, then the IF, then the DELETE.
  std::vector<SqliteStep> parse() {
    std::vector<SqliteStep> steps;
    for (;;) {
      std::size_t i = skipBlanks();
      if (i == npos) break;
      if (isWord(nodes_[i], "if")) {
        steps.push_back(parseIf());
        continue;
      }
      std::string s = takeStatement(Stop::None);
      if (s.empty()) continue;
      if (steps.empty() || !steps.back().condition.empty()) steps.emplace_back();
      steps.back().statements.push_back(std::move(s));
    }
    return steps;
  }

 private:
  // None runs to ";" or the next statement keyword. End also stops at a bare END. Else stops at a
  // bare END or a bare ELSE.
  enum class Stop { None, Else, End };

  // Position of the next significant node, skipping ";" separators too.
  std::size_t skipBlanks() {
    while (pos_ < nodes_.size() && (!tsql::significant(nodes_[pos_]) || isPunct(nodes_[pos_], ";"))) ++pos_;
    // pos_ is left on the node that was found, not past it.
    return pos_ < nodes_.size() ? pos_ : npos;
  }

  // Unlike skipBlanks, it leaves pos_ alone and treats ";" as significant.
  std::size_t peek() {
    std::size_t p = pos_;
    while (p < nodes_.size() && !tsql::significant(nodes_[p])) ++p;
    return p < nodes_.size() ? p : npos;
  }

  // One statement from pos_, rewritten; pos_ moves past it.
  std::string takeStatement(Stop stop) {
    const std::size_t begin = pos_;
    const std::size_t first = peek();
    // A statement that opens with CREATE, ALTER or WITH is not split by later keywords, so a
    // trigger body or a CTE with its SELECT stays whole.
    const bool keywordSplits =
        first != npos && !(isWord(nodes_[first], "create") || isWord(nodes_[first], "alter") ||
                           isWord(nodes_[first], "with"));
    // In INSERT … SELECT, every SELECT continues the INSERT.
    const bool insert = first != npos && isWord(nodes_[first], "insert");
    int caseDepth = 0;
    std::size_t prev = npos;
    std::size_t i = begin;
    for (; i < nodes_.size(); ++i) {
      const Node& n = nodes_[i];
      if (!tsql::significant(n)) continue;
      if (isPunct(n, ";")) break;
      // CASE … END nesting is counted so that its END and ELSE are not read as closing the block
      // or the IF branch. In BEGIN UPDATE t SET a = CASE WHEN x THEN 1 ELSE 0 END END, the first
      // END closes the CASE and the second closes the block.
      if (isWord(n, "case")) ++caseDepth;
      if (isWord(n, "end")) {
        if (caseDepth > 0) {
          --caseDepth;
        } else if (stop == Stop::End || stop == Stop::Else) {
          break;
        }
      }
      if (caseDepth == 0 && stop == Stop::Else && isWord(n, "else")) break;
      // The statement's own first word never splits it. SELECT 1 UNION ALL SELECT 2 stays one
      // statement, because the word before the second SELECT is ALL.
      if (i != first && keywordSplits && startsStatement(n)) {
        const bool continuesSelect =
            isWord(n, "select") &&
            (insert || (prev != npos && (isWord(nodes_[prev], "union") || isWord(nodes_[prev], "all") ||
                                         isWord(nodes_[prev], "except") || isWord(nodes_[prev], "intersect"))));
        if (!continuesSelect) break;
      }
      prev = i;
    }
    // The node that ended the statement (a keyword, END or ELSE) stays for the caller. Only a ";"
    // is consumed.
    pos_ = i;
    if (pos_ < nodes_.size() && isPunct(nodes_[pos_], ";")) ++pos_;
    // The span includes the leading blanks and comments, and rewriteStatement sets replacements on
    // these nodes in place.
    return tsql::rewriteStatement(std::span<Node>(nodes_).subspan(begin, i - begin));
  }

  SqliteStep parseIf() {
    ++pos_;  // IF
    const std::size_t begin = pos_;
    std::size_t i = begin;
    for (; i < nodes_.size(); ++i)
      if (tsql::significant(nodes_[i]) && (isWord(nodes_[i], "begin") || startsStatement(nodes_[i]))) break;
    if (i == nodes_.size()) unsupported("IF without a statement to run");
    std::string test = tsql::rewriteStatement(std::span<Node>(nodes_).subspan(begin, i - begin));
    if (test.empty()) unsupported("IF without a condition");
    pos_ = i;

    SqliteStep step;
    // The branch is chosen by a one-row query. IF EXISTS (SELECT 1 FROM t) becomes SELECT CASE
    // WHEN EXISTS (SELECT 1 FROM t) THEN 1 ELSE 0 END.
    step.condition = "SELECT CASE WHEN " + test + " THEN 1 ELSE 0 END";
    step.statements = parseBranch();
    // peek does not move pos_, so when there is no ELSE the caller parses the next statement.
    std::size_t e = peek();
    if (e != npos && isWord(nodes_[e], "else")) {
      pos_ = e + 1;
      step.otherwise = parseBranch();
    }
    return step;
  }

  // BEGIN … END, or a single statement.
  std::vector<std::string> parseBranch() {
    std::vector<std::string> out;
    std::size_t b = peek();
    if (b == npos) unsupported("IF without a statement to run");
    if (!isWord(nodes_[b], "begin")) {
      // A nested IF is rejected here and in parseBlock, because a step has one condition field.
      if (isWord(nodes_[b], "if")) unsupported("an IF inside an IF");
      pos_ = b;
      std::string s = takeStatement(Stop::Else);
      if (!s.empty()) out.push_back(std::move(s));
      return out;
    }
    pos_ = b + 1;
    parseBlock(out);
    return out;
  }

  // A nested BEGIN … END is flattened into the same list, and the recursive call consumes the
  // inner END. Running out of nodes throws.
  void parseBlock(std::vector<std::string>& out) {
    for (;;) {
      std::size_t i = skipBlanks();
      if (i == npos) unsupported("BEGIN without END");
      if (isWord(nodes_[i], "end")) {
        pos_ = i + 1;
        return;
      }
      if (isWord(nodes_[i], "if")) unsupported("an IF inside an IF");
      if (isWord(nodes_[i], "begin")) {
        pos_ = i + 1;
        parseBlock(out);
        continue;
      }
      // Stop::End leaves the block's END at pos_ for the next pass of the loop.
      std::string s = takeStatement(Stop::End);
      if (!s.empty()) out.push_back(std::move(s));
    }
  }

  // The outermost level of the token tree, with parenthesised text held inside group nodes. pos_
  // only moves forward.
  std::vector<Node> nodes_;
  std::size_t pos_ = 0;
};

}  // namespace

namespace tsql {

namespace {
// Words besides the statement starters that steer splitting. The static_assert below fails the
// build if a word in either list lies outside kSteeringWordSizes.
constexpr std::string_view kSteering[] = {"if", "begin", "end", "else", "case", "with", "union", "all", "except", "intersect"};

constexpr bool withinSteeringSizes(std::span<const std::string_view> words) {
  for (std::string_view w : words)
    if (w.size() < kSteeringWordSizes[0] || w.size() > kSteeringWordSizes[1]) return false;
  return true;
}
static_assert(withinSteeringSizes(kStarts) && withinSteeringSizes(kSteering), "kSteeringWordSizes must bound every word");
}  // namespace

// True for a statement starter or a steering word.
bool isSteeringWord(const Token& t) {
  static constexpr KeywordSet kSteeringSet(kSteering);
  return kStartSet.contains(t) || kSteeringSet.contains(t);
}

// Tokens are first nested by parentheses, so the parser walks only the outermost level.
std::vector<SqliteStep> planTokens(const std::vector<Token>& tokens) { return BatchParser(buildTree(tokens)).parse(); }
}  // namespace tsql

}  // namespace casesync::db
