/*
 * A pattern is either a substring or a compiled regular expression. Its description text is built
 * once, at construction, for failure messages. When a regex is present, matches uses only the
 * regex; otherwise it searches for the substring. Copies share one compiled regex through the
 * shared pointer.
 */
#include "support/StatementPattern.h"

namespace casesync::testsupport {

StatementPattern::StatementPattern(const char* substring) : StatementPattern(std::string(substring)) {}

StatementPattern::StatementPattern(std::string substring)
    : substring_(std::move(substring)), description_("containing \"" + substring_ + "\"") {}

StatementPattern StatementPattern::any() {
  StatementPattern p;
  p.description_ = "any statement";
  return p;
}

StatementPattern StatementPattern::containing(std::string substring) { return StatementPattern(std::move(substring)); }

StatementPattern StatementPattern::regex(const std::string& expression) {
  StatementPattern p;
  // The compiled regex is held as const, so every copy of the pattern may share it and none can
  // change it.
  p.regex_ = std::make_shared<const std::regex>(expression, std::regex::ECMAScript);
  p.description_ = "matching /" + expression + "/";
  return p;
}

bool StatementPattern::matches(std::string_view sql) const {
  // regex_search finds a match anywhere in the text, not only a whole-text match. So regex("from
  // child") also matches "select * from child_jj" unless the expression is anchored or bounded.
  if (regex_) return std::regex_search(sql.begin(), sql.end(), *regex_);
  return sql.find(substring_) != std::string_view::npos;
}

}  // namespace casesync::testsupport
