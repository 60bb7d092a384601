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

// True for a token the statement rewrite may change (a "+", a word such as
// GETDATE or TOP, an N'…' literal or one holding a NUL byte); a statement
// without any comes back as written (TsqlDialect.cpp).
bool rewriteActsOn(const Token& t);

// True for a word the batch planner reads to split a batch (IF, BEGIN, END,
// ELSE, CASE, the words that start a statement, UNION …) (TsqlBatchPlan.cpp).
bool steersBatch(const Token& t);

// The plan of a tokenised text, worked out afresh (TsqlBatchPlan.cpp); the
// shape cache (TsqlDialectCache.cpp) calls it once per statement shape.
std::vector<SqliteStep> planTokens(const std::vector<Token>& tokens);

}  // namespace casesync::db::tsql
