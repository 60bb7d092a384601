/*
 * Sends each call straight to inner_, which points either at the object held in owned_ or at a
 * borrowed connection; in the borrowed case owned_ stays null, so destroying the wrapper frees
 * nothing it did not receive.
 */
#include "support/ForwardingConnection.h"

#include <stdexcept>

namespace casesync::testsupport {

ForwardingConnection::ForwardingConnection(std::unique_ptr<db::Connection> owned)
    : owned_(std::move(owned)), inner_(owned_.get()) {
  // Refusing a null unique_ptr keeps inner_ non-null for every forwarding call; the borrowed form
  // takes a reference and cannot be null.
  if (!inner_) throw std::invalid_argument("ForwardingConnection needs an inner connection");
}

ForwardingConnection::ForwardingConnection(db::Connection& borrowed) : inner_(&borrowed) {}

bool ForwardingConnection::isConnected() const { return inner_->isConnected(); }

void ForwardingConnection::close() noexcept { inner_->close(); }

std::int64_t ForwardingConnection::execute(std::string_view sql) { return inner_->execute(sql); }

std::int64_t ForwardingConnection::execute(std::string_view sql, const std::vector<db::Value>& params) {
  return inner_->execute(sql, params);
}

std::unique_ptr<db::Cursor> ForwardingConnection::query(std::string_view sql) { return inner_->query(sql); }

std::unique_ptr<db::Cursor> ForwardingConnection::query(std::string_view sql, const std::vector<db::Value>& params) {
  return inner_->query(sql, params);
}

const std::vector<db::ErrorRecord>& ForwardingConnection::errors() const { return inner_->errors(); }

std::vector<db::ColumnInfo> ForwardingConnection::tableColumns(std::string_view table) {
  return inner_->tableColumns(table);
}

std::string ForwardingConnection::dbmsName() const { return inner_->dbmsName(); }

}  // namespace casesync::testsupport
