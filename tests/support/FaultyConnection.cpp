/*
 * Wraps a connection so that chosen statements fail before they reach it, or report a different
 * affected-row count after they run. Each statement is counted against every rule in the order the
 * rules were added, and the first rule that fires decides the outcome. A fault stores its error
 * list so that errors() returns the same list the exception carries. That list stays until the
 * next operation starts, because beginOperation clears it. Once a LoseConnection rule fires, every
 * later operation throws its records before any rule is counted.
 */
#include "support/FaultyConnection.h"

#include <stdexcept>

namespace casesync::testsupport {

void FaultyConnection::addRule(Rule rule) {
  // A count below 1 is refused because seen reaches 1 on the first match, so nth 1 always means
  // the first matching statement.
  if (rule.nth < 1) throw std::invalid_argument("a fault rule counts matches from 1");
  rules_.push_back(std::move(rule));
}

void FaultyConnection::failNth(StatementPattern pattern, int nth, std::vector<db::ErrorRecord> records,
                               std::string message) {
  addRule({std::move(pattern), nth, false, Action::Fail, std::move(records), std::move(message)});
}

void FaultyConnection::failFrom(StatementPattern pattern, int nth, std::vector<db::ErrorRecord> records,
                                std::string message) {
  addRule({std::move(pattern), nth, true, Action::Fail, std::move(records), std::move(message)});
}

void FaultyConnection::loseConnectionAt(StatementPattern pattern, int nth, std::vector<db::ErrorRecord> records) {
  addRule({std::move(pattern), nth, false, Action::LoseConnection, std::move(records), {}});
}

void FaultyConnection::overrideAffectedRows(StatementPattern pattern, int nth, std::int64_t rows) {
  Rule rule{std::move(pattern), nth, false, Action::AffectedRows, {}, {}};
  rule.rows = rows;
  addRule(std::move(rule));
}

// Reports false once a LoseConnection rule has fired, even though the inner connection itself is
// still open.
bool FaultyConnection::isConnected() const { return !lost_ && ForwardingConnection::isConnected(); }

// injected_ is filled before the throw so errors() agrees with the exception; an empty message
// selects the constructor that takes only the records.
void FaultyConnection::raise(const std::vector<db::ErrorRecord>& records, const std::string& message) {
  injected_ = records;
  injectedActive_ = true;
  if (message.empty()) throw db::Error(records);
  throw db::Error(message, records);
}

void FaultyConnection::beginOperation() {
  injectedActive_ = false;
  injected_.clear();
  // A lost connection throws here, before consult runs, so statements sent after the loss do not
  // advance any rule's seen count.
  if (lost_) raise(lostRecords_, {});
}

const FaultyConnection::Rule* FaultyConnection::consult(std::string_view sql, bool isExecute) {
  const Rule* firing = nullptr;
  for (Rule& rule : rules_) {
    // Row-override rules never see queries, so their seen count only counts execute() calls.
    if (rule.action == Action::AffectedRows && !isExecute) continue;
    if (!rule.pattern.matches(sql)) continue;
    ++rule.seen;
    // With nth 2, a one-off rule fires only on the 2nd match, while a repeating rule fires on the
    // 2nd, 3rd and every later match; the loop does not stop at the first firing rule, so every
    // matching rule still counts the statement.
    bool fires = rule.repeat ? rule.seen >= rule.nth : rule.seen == rule.nth;
    if (fires && !firing) firing = &rule;
  }
  return firing;
}

void FaultyConnection::failIfRuleFails(const Rule* rule) {
  if (!rule || rule->action == Action::AffectedRows) return;
  // Fail and LoseConnection rules are counted here; an AffectedRows rule is counted in
  // finishExecute, after the inner call has succeeded.
  ++faultsInjected_;
  if (rule->action == Action::LoseConnection) {
    lost_ = true;
    lostRecords_ = rule->records;
  }
  raise(rule->records, rule->message);
}

std::int64_t FaultyConnection::finishExecute(const Rule* rule, std::int64_t innerRows) {
  if (!rule) return innerRows;
  ++faultsInjected_;
  // For example, an override of 0 makes an update that touched 3 rows report 0; if the inner
  // execute threw, this is never reached and nothing is counted.
  return rule->rows;
}

std::int64_t FaultyConnection::execute(std::string_view sql) {
  beginOperation();
  const Rule* rule = consult(sql, true);
  failIfRuleFails(rule);
  // The inner execute runs before finishExecute, and only when failIfRuleFails returned, so only
  // no rule or a row-override rule gets here.
  return finishExecute(rule, ForwardingConnection::execute(sql));
}

std::int64_t FaultyConnection::execute(std::string_view sql, const std::vector<db::Value>& params) {
  beginOperation();
  const Rule* rule = consult(sql, true);
  failIfRuleFails(rule);
  return finishExecute(rule, ForwardingConnection::execute(sql, params));
}

std::unique_ptr<db::Cursor> FaultyConnection::query(std::string_view sql) {
  beginOperation();
  // Passing false keeps row-override rules from counting or firing on queries.
  failIfRuleFails(consult(sql, false));
  return ForwardingConnection::query(sql);
}

const std::vector<db::ErrorRecord>& FaultyConnection::errors() const {
  // A flag rather than an emptiness test, because an injected empty list is itself a failure and
  // must still hide the inner connection's list.
  return injectedActive_ ? injected_ : ForwardingConnection::errors();
}

std::vector<db::ColumnInfo> FaultyConnection::tableColumns(std::string_view table) {
  // Column look-ups fail only through the lost check; no rule counts or fires on them.
  beginOperation();
  return ForwardingConnection::tableColumns(table);
}

}  // namespace casesync::testsupport
