// db::ConfiguredConnection: a connection object as the exchange uses it for
// its upper-level servers — a connection string and a time-out that are set
// first (by the host's GetSvrParam), and a database connection that is made
// when asked for, or on first use by a statement.
//
// Setting a different connection string on an open connection closes it, so
// the next use reaches the newly named server (the upload names "KvUp" on the
// connection the download opened for "KvDown"). One thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"

namespace casesync::db {

class StatementTrace;
class TracingConnection;

class ConfiguredConnection {
 public:
  ConfiguredConnection() = default;
  ConfiguredConnection(const ConfiguredConnection&) = delete;
  ConfiguredConnection& operator=(const ConfiguredConnection&) = delete;
  ~ConfiguredConnection() { close(); }

  void setConnectionString(std::string connectionString);
  const std::string& connectionString() const { return connectionString_; }
  void setTimeout(std::chrono::seconds timeout) { timeout_ = timeout; }
  std::chrono::seconds timeout() const { return timeout_; }

  // Connects when not connected yet. Throws db::Error (class 08) on failure;
  // the error list then stays readable through errors().
  void open();
  bool isConnected() const { return connection_ && connection_->isConnected(); }
  void close() noexcept;

  // The live connection, connecting first when needed (throws like open()).
  Connection& get();

  // Error list of the last operation: the failed connect, or the connection's own list.
  const std::vector<ErrorRecord>& errors() const;

  // For tests and for wrapping: install an already made connection.
  void adopt(std::unique_ptr<Connection> connection) {
    connection_ = std::move(connection);
    traced_ = nullptr;
    openErrors_.clear();
  }

  // Connections made from now on report to `trace` (null: to none).
  void traceTo(StatementTrace* trace) { trace_ = trace; }
  // The name the trace gives this connection, e.g. the server kind; it
  // follows an open connection to the next kind it serves.
  void setTraceLabel(std::string_view label);

 private:
  void openTraced();

  std::string connectionString_;
  std::chrono::seconds timeout_{15};
  std::unique_ptr<Connection> connection_;
  std::vector<ErrorRecord> openErrors_;
  StatementTrace* trace_ = nullptr;
  std::string traceLabel_ = "server";
  TracingConnection* traced_ = nullptr;  // connection_ when it is a traced one
};

}  // namespace casesync::db
