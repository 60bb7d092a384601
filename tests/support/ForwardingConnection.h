// ForwardingConnection: a db::Connection that hands every call to an inner
// connection. The test wrappers (faults, recording) derive from it and
// override only what they change, so wrappers stack in any order:
//   RecordingConnection(FaultyConnection(real SQLite connection)).
//
// The inner connection is either owned (given as unique_ptr, destroyed with
// the wrapper) or borrowed (given by reference; the caller keeps it alive for
// the wrapper's lifetime). close() is forwarded in both cases, because code
// under test that closes "its" connection must see the real effect.
// One thread at a time, like every db::Connection.
#pragma once

#include <memory>

#include "db/Connection.h"

namespace casesync::testsupport {

class ForwardingConnection : public db::Connection {
 public:
  explicit ForwardingConnection(std::unique_ptr<db::Connection> owned);
  explicit ForwardingConnection(db::Connection& borrowed);

  ForwardingConnection(const ForwardingConnection&) = delete;
  ForwardingConnection& operator=(const ForwardingConnection&) = delete;

  db::Connection& inner() const { return *inner_; }

  bool isConnected() const override;
  void close() noexcept override;
  std::int64_t execute(std::string_view sql) override;
  std::int64_t execute(std::string_view sql, const std::vector<db::Value>& params) override;
  std::unique_ptr<db::Cursor> query(std::string_view sql) override;
  std::unique_ptr<db::Cursor> query(std::string_view sql, const std::vector<db::Value>& params) override;
  const std::vector<db::ErrorRecord>& errors() const override;
  std::vector<db::ColumnInfo> tableColumns(std::string_view table) override;
  std::string dbmsName() const override;

 private:
  std::unique_ptr<db::Connection> owned_;
  db::Connection* inner_;
};

}  // namespace casesync::testsupport
