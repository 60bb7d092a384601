// The parenthesis tree of a T-SQL text and the rewrite of one statement,
// shared by the statement rewriter and the batch planner (TsqlDialect.h is
// the public face). Pure functions on values; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/TsqlDialect.h"
#include "db/TsqlLexer.h"

namespace casesync::db::tsql {

// A token, or a parenthesised group holding the nodes between "(" and ")".
// Rewrites leave the original token in place and record what to emit
// instead, so tests of one rewrite can still see the text around it.
struct Node {
  Token tok;               // for a group: the "(" token
  bool group = false;
  bool closed = true;      // false: the group ran to the end of the text without ")"
  std::vector<Node> kids;  // a group's contents

  std::optional<std::string> replacement;  // emitted instead of the node itself
  std::string before, after;               // emitted around it
};

std::vector<Node> buildTree(const std::vector<Token>& tokens);

bool significant(const Node& n);  // neither blank nor comment
bool isWord(const Node& n, std::string_view keyword);
bool isPunct(const Node& n, std::string_view p);

// Index of the next/previous significant node, or npos.
constexpr std::size_t npos = static_cast<std::size_t>(-1);
std::size_t firstSignificant(std::span<const Node> level);
std::size_t nextSignificant(std::span<const Node> level, std::size_t i);
std::size_t prevSignificant(std::span<const Node> level, std::size_t i);

// Text of the nodes as rewritten so far.
std::string emit(std::span<const Node> level);

// Rewrites one statement (no IF/BEGIN/END structure left) into SQLite SQL,
// with blanks trimmed at both ends; empty when it holds nothing to run. The
// nodes are marked in place.
std::string rewriteStatement(std::span<Node> statement);

// The words the statement rewrite acts on (GETDATE, TOP …; TsqlDialect.cpp)
// and the words the batch planner splits a batch by (IF, BEGIN, END, ELSE,
// CASE, the words that start a statement, UNION …; TsqlBatchPlan.cpp), each
// asked only of a word whose length is within that of the words listed: the
// shape cache asks of every token of every statement, and most are names
// longer than any keyword.
inline constexpr std::size_t kTriggerWordSizes[2] = {3, 10};
inline constexpr std::size_t kSteeringWordSizes[2] = {2, 9};
bool isTriggerWord(const Token& word);
bool isSteeringWord(const Token& word);

// True for a token the statement rewrite may change (a "+", a word such as
// GETDATE or TOP, an N'…' literal or one holding a NUL byte); a statement
// without any comes back as written.
inline bool rewriteActsOn(const Token& t) {
  switch (t.kind) {
    case TokenKind::Punct:
      return t.text.size() == 1 && t.text[0] == '+';
    case TokenKind::String:
      return t.national || t.text.find('\0') != std::string_view::npos;
    case TokenKind::Word:
      return t.text.size() >= kTriggerWordSizes[0] && t.text.size() <= kTriggerWordSizes[1] && isTriggerWord(t);
    default:
      return false;
  }
}

// True for a word the batch planner reads to split a batch.
inline bool steersBatch(const Token& t) {
  return t.kind == TokenKind::Word && t.text.size() >= kSteeringWordSizes[0] && t.text.size() <= kSteeringWordSizes[1] &&
         isSteeringWord(t);
}

// The plan of a tokenised text, worked out afresh (TsqlBatchPlan.cpp); the
// shape cache (TsqlDialectCache.cpp) calls it once per statement shape.
std::vector<SqliteStep> planTokens(const std::vector<Token>& tokens);

}  // namespace casesync::db::tsql
