/*
 * Keeps a connection string and time-out, and makes the database connection from them only when
 * open or get needs it, wrapping it so that statements are traced when a trace is set. When no
 * connection exists, errors falls back to the list kept from the failed connect.
 */
#include "db/ConfiguredConnection.h"

#include "db/ConnectionString.h"
#include "db/TracingConnection.h"

namespace casesync::db {

void ConfiguredConnection::setConnectionString(std::string connectionString) {
  // The same string keeps the live connection instead of reconnecting.
  if (connectionString == connectionString_) return;
  close();
  connectionString_ = std::move(connectionString);
}

void ConfiguredConnection::open() {
  if (isConnected()) return;
  // A connection that has dropped is discarded here, so the reconnect starts clean.
  connection_.reset();
  traced_ = nullptr;
  openErrors_.clear();
  if (trace_) {
    openTraced();
    return;
  }
  try {
    connection_ = openConnection(connectionString_, timeout_);
  } catch (const Error& e) {
    openErrors_ = e.records();
    throw;
  }
}

void ConfiguredConnection::openTraced() {
  StatementTrace::Entry e;
  e.label = traceLabel_;
  e.verb = "connect";
  // The redacted form hides Password and PWD; a string that does not parse is shown as this
  // placeholder, never raw.
  std::string shown = "(a connection string that does not parse)";
  try {
    shown = ConnectionString::parse(connectionString_).redacted();
  } catch (const Error&) {
  }
  e.statement = shown;
  e.maskStatement = false;  // secrets are hidden already; the addresses are what a reader looks for
  std::unique_ptr<Connection> made;
  try {
    made = trace_->record(e, [&] { return openConnection(connectionString_, timeout_); },
                          [](StatementTrace::Entry&, const std::unique_ptr<Connection>&) {});
  } catch (const Error& failure) {
    openErrors_ = failure.records();
    throw;
  }
  auto traced = std::make_unique<TracingConnection>(std::move(made), *trace_, traceLabel_);
  // Kept so that setTraceLabel can relabel the wrapper after connection_ has taken ownership of
  // it.
  traced_ = traced.get();
  connection_ = std::move(traced);
}

void ConfiguredConnection::setTraceLabel(std::string_view label) {
  traceLabel_ = std::string(label);
  if (traced_) traced_->setLabel(traceLabel_);
}

void ConfiguredConnection::close() noexcept {
  if (connection_) connection_->close();
  // Cleared before the reset so it never points at a destroyed wrapper.
  traced_ = nullptr;
  connection_.reset();
}

Connection& ConfiguredConnection::get() {
  open();
  return *connection_;
}

const std::vector<ErrorRecord>& ConfiguredConnection::errors() const {
  if (!connection_) return openErrors_;
  return connection_->errors();
}

}  // namespace casesync::db
