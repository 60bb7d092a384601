// db::TracingConnection: a connection that runs everything on the connection
// it wraps and reports each statement to a StatementTrace under its label —
// the duration, the rows affected, and the error list when it failed. A
// query is reported when its cursor is destroyed, with the rows fetched and
// the time spent opening and fetching.
//
// Installed only when a trace was asked for, so an untraced run pays nothing.
// Owns the wrapped connection; borrows the trace, which must outlive it and
// its cursors. One thread at a time, like the connection it wraps.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"
#include "db/StatementTrace.h"

namespace casesync::db {

class TracingConnection final : public Connection {
 public:
  TracingConnection(std::unique_ptr<Connection> inner, StatementTrace& trace, std::string label)
      : inner_(std::move(inner)), trace_(trace), label_(std::move(label)) {}

  // The same connection may go on to serve another server kind (the upload's
  // KvUp after the download's KvDown, when both name one server).
  void setLabel(std::string label) { label_ = std::move(label); }
  const std::string& label() const { return label_; }

  bool isConnected() const override { return inner_->isConnected(); }
  void close() noexcept override { inner_->close(); }
  std::int64_t execute(std::string_view sql) override { return traceExecute(sql, nullptr); }
  std::int64_t execute(std::string_view sql, const std::vector<Value>& params) override {
    return traceExecute(sql, &params);
  }
  std::unique_ptr<Cursor> query(std::string_view sql) override { return traceQuery(sql, nullptr); }
  std::unique_ptr<Cursor> query(std::string_view sql, const std::vector<Value>& params) override {
    return traceQuery(sql, &params);
  }
  const std::vector<ErrorRecord>& errors() const override { return inner_->errors(); }
  std::vector<ColumnInfo> tableColumns(std::string_view table) override;
  std::string dbmsName() const override { return inner_->dbmsName(); }

 private:
  std::int64_t traceExecute(std::string_view sql, const std::vector<Value>* params);
  std::unique_ptr<Cursor> traceQuery(std::string_view sql, const std::vector<Value>* params);

  std::unique_ptr<Connection> inner_;
  StatementTrace& trace_;
  std::string label_;
};

}  // namespace casesync::db
