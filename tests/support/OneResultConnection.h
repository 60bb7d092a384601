// OneResultConnection: a connection wrapper that allows one open result at a
// time, as SQL Server does on a connection without MARS (multiple active
// result sets) — the plug-in runs on the host's own connection, which may be
// such a one.
//
// A result counts as open from query() until its cursor has been read to the
// end (next() returned false) or destroyed. Any statement, query or column
// look-up while one is open fails as SQL Server's driver fails it: HY000
// "Connection is busy with results for another command", and nothing reaches
// the inner connection. refusals() tells a test how often that happened, so a
// fixture can assert that the code under test never tried.
//
// Cursors share the wrapper's state and may outlive it safely. Owns or
// borrows the inner connection (see ForwardingConnection). One thread.
#pragma once

#include <memory>

#include "support/ForwardingConnection.h"

namespace casesync::testsupport {

class OneResultConnection : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;

  int refusals() const { return state_->refusals; }
  bool resultOpen() const { return state_->open > 0; }

  std::int64_t execute(std::string_view sql) override;
  std::int64_t execute(std::string_view sql, const std::vector<db::Value>& params) override;
  std::unique_ptr<db::Cursor> query(std::string_view sql) override;
  const std::vector<db::ErrorRecord>& errors() const override;
  std::vector<db::ColumnInfo> tableColumns(std::string_view table) override;

  struct State {
    int open = 0;
    int refusals = 0;
    bool refusedLast = false;
    std::vector<db::ErrorRecord> refusal;
  };

 private:
  // Throws SQL Server's busy error while a result is open; clears the last refusal otherwise.
  void admit();

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace casesync::testsupport
