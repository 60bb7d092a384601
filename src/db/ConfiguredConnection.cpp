#include "db/ConfiguredConnection.h"

namespace casesync::db {

void ConfiguredConnection::setConnectionString(std::string connectionString) {
  if (connectionString == connectionString_) return;
  close();
  connectionString_ = std::move(connectionString);
}

void ConfiguredConnection::open() {
  if (isConnected()) return;
  connection_.reset();
  openErrors_.clear();
  try {
    connection_ = openConnection(connectionString_, timeout_);
  } catch (const Error& e) {
    openErrors_ = e.records();
    throw;
  }
}

void ConfiguredConnection::close() noexcept {
  if (connection_) connection_->close();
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
