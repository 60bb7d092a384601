// FaultyConnection: a connection wrapper that makes chosen statements fail
// the way a real server does, for tests of the exchange's error handling.
//
// Rules pick statements by pattern and by their place among the statements
// that match (1 = the first match). A failing statement never reaches the
// inner connection, exactly as a statement the server rejected has no
// effect. The failure is thrown as db::Error and the same list is returned
// by errors() until the next operation, as the real backends do.
//
// execute() (both forms) and query() are "statements" and count; tableColumns()
// does not count but does fail once the connection is lost. Every rule counts
// every statement it matches, whichever rule fires; when two rules fire on
// the same statement the one added first wins.
//
// Owns or borrows the inner connection (see ForwardingConnection). One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ForwardingConnection.h"
#include "support/ServerErrors.h"
#include "support/StatementPattern.h"

namespace casesync::testsupport {

class FaultyConnection : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;

  // The nth statement matching `pattern` fails with `records`. An empty list
  // imitates a provider that raises without filling its error list (the
  // exchange treats that case apart); `message` then becomes what().
  void failNth(StatementPattern pattern, int nth, std::vector<db::ErrorRecord> records, std::string message = {});
  // Every statement matching `pattern` fails, from the nth match on.
  void failFrom(StatementPattern pattern, int nth, std::vector<db::ErrorRecord> records, std::string message = {});
  // The nth matching statement finds the line dropped: it fails with
  // `records`, and from then on every operation fails with the same list and
  // isConnected() is false. Nothing reaches the inner connection any more.
  void loseConnectionAt(StatementPattern pattern, int nth,
                        std::vector<db::ErrorRecord> records = {serverErrors::linkFailure()});
  // The nth matching execute() runs on the inner connection but reports
  // `rows` as its affected-row count (queries do not count for this rule).
  void overrideAffectedRows(StatementPattern pattern, int nth, std::int64_t rows);

  bool lost() const { return lost_; }
  // How many statements a rule has acted on so far; lets a test assert that
  // its fault really fired rather than passing for the wrong reason.
  int faultsInjected() const { return faultsInjected_; }

  bool isConnected() const override;
  std::int64_t execute(std::string_view sql) override;
  std::int64_t execute(std::string_view sql, const std::vector<db::Value>& params) override;
  std::unique_ptr<db::Cursor> query(std::string_view sql) override;
  const std::vector<db::ErrorRecord>& errors() const override;
  std::vector<db::ColumnInfo> tableColumns(std::string_view table) override;

 private:
  enum class Action { Fail, LoseConnection, AffectedRows };
  struct Rule {
    StatementPattern pattern;
    int nth;
    bool repeat;  // also every match after the nth
    Action action;
    std::vector<db::ErrorRecord> records;
    std::string message;
    std::int64_t rows = 0;
    int seen = 0;
  };

  void addRule(Rule rule);
  // Clears the injected list; throws when the connection was lost earlier.
  void beginOperation();
  // Counts the statement against every rule; returns the rule that fires, if any.
  const Rule* consult(std::string_view sql, bool isExecute);
  // Throws the rule's failure unless the rule only overrides the row count.
  void failIfRuleFails(const Rule* rule);
  [[noreturn]] void raise(const std::vector<db::ErrorRecord>& records, const std::string& message);
  std::int64_t finishExecute(const Rule* rule, std::int64_t innerRows);

  std::vector<Rule> rules_;
  std::vector<db::ErrorRecord> injected_;
  bool injectedActive_ = false;
  bool lost_ = false;
  std::vector<db::ErrorRecord> lostRecords_;
  int faultsInjected_ = 0;
};

}  // namespace casesync::testsupport
