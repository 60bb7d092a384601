/*
 * Appends a RecordedStatement before forwarding each execute and query, so the list holds the
 * statements in the order they were sent. The look-up methods scan that list using
 * StatementPattern::matches. Only the three overridden calls are recorded; every other call passes
 * through unrecorded.
 */
#include "support/RecordingConnection.h"

namespace casesync::testsupport {

std::vector<std::string> RecordingConnection::texts() const {
  std::vector<std::string> out;
  // Exactly one text per recorded statement, so reserving the full size avoids any reallocation.
  out.reserve(statements_.size());
  for (const auto& s : statements_) out.push_back(s.sql);
  return out;
}

std::vector<std::string> RecordingConnection::matching(const StatementPattern& pattern) const {
  std::vector<std::string> out;
  for (const auto& s : statements_)
    if (pattern.matches(s.sql)) out.push_back(s.sql);
  return out;
}

std::optional<std::size_t> RecordingConnection::indexOf(const StatementPattern& pattern, std::size_t from) const {
  // With statements delete, insert, delete, indexOf("DELETE", 1) returns 2; a from at or past the
  // end returns nullopt.
  for (std::size_t i = from; i < statements_.size(); ++i)
    if (pattern.matches(statements_[i].sql)) return i;
  return std::nullopt;
}

std::int64_t RecordingConnection::execute(std::string_view sql) {
  // The text is copied into a std::string because the string_view may not outlive the call; it is
  // recorded before forwarding, so a statement that throws is still listed.
  statements_.push_back({RecordedStatement::Kind::Execute, std::string(sql), {}});
  return ForwardingConnection::execute(sql);
}

std::int64_t RecordingConnection::execute(std::string_view sql, const std::vector<db::Value>& params) {
  statements_.push_back({RecordedStatement::Kind::Execute, std::string(sql), params});
  return ForwardingConnection::execute(sql, params);
}

std::unique_ptr<db::Cursor> RecordingConnection::query(std::string_view sql) {
  statements_.push_back({RecordedStatement::Kind::Query, std::string(sql), {}});
  return ForwardingConnection::query(sql);
}

}  // namespace casesync::testsupport
