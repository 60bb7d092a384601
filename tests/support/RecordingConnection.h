// RecordingConnection: keeps every statement sent through it, in order, with
// its text exactly as sent (not trimmed, not rewritten), so tests can check
// the statements the exchange builds character for character.
//
// execute() (both forms) and query() are recorded before they are forwarded,
// so a statement that fails, or that a FaultyConnection further in rejects,
// is still on the list. Bound parameters are kept with their statement.
// Owns or borrows the inner connection (see ForwardingConnection). One thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/ForwardingConnection.h"
#include "support/StatementPattern.h"

namespace casesync::testsupport {

struct RecordedStatement {
  enum class Kind { Execute, Query };
  Kind kind;
  std::string sql;
  std::vector<db::Value> params;
};

class RecordingConnection : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;

  const std::vector<RecordedStatement>& statements() const { return statements_; }
  // The texts alone, in order.
  std::vector<std::string> texts() const;
  // The texts that match (a plain string matches as a substring), in order.
  std::vector<std::string> matching(const StatementPattern& pattern) const;
  // Position of the first matching statement at or after `from`; lets a test
  // check order ("the delete comes before the insert").
  std::optional<std::size_t> indexOf(const StatementPattern& pattern, std::size_t from = 0) const;
  void clear() { statements_.clear(); }

  std::int64_t execute(std::string_view sql) override;
  std::int64_t execute(std::string_view sql, const std::vector<db::Value>& params) override;
  std::unique_ptr<db::Cursor> query(std::string_view sql) override;

 private:
  std::vector<RecordedStatement> statements_;
};

}  // namespace casesync::testsupport
