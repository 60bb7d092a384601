// StatementPattern: which statement texts a test wrapper reacts to.
//
// Tests name statements the way a reader of the log would: by a piece of the
// text ("delete from child") or, where the piece alone is ambiguous, by a
// regular expression. Matching is done on the T-SQL text exactly as the code
// under test sent it, before any backend rewrote it.
// A pattern is an immutable value; it may be copied and shared freely.
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <string_view>

namespace casesync::testsupport {

class StatementPattern {
 public:
  // A plain string is a substring pattern, so call sites can pass "insert into child".
  StatementPattern(const char* substring);
  StatementPattern(std::string substring);

  static StatementPattern any();
  static StatementPattern containing(std::string substring);
  // ECMAScript syntax, searched anywhere in the text (anchor with ^ and $ when needed).
  static StatementPattern regex(const std::string& expression);

  bool matches(std::string_view sql) const;
  // For failure messages.
  const std::string& description() const { return description_; }

 private:
  StatementPattern() = default;

  std::string substring_;
  // shared so that copying a pattern does not recompile the expression
  std::shared_ptr<const std::regex> regex_;
  std::string description_;
};

}  // namespace casesync::testsupport
