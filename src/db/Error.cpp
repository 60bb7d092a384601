/*
 * Builds database errors from their record lists and classifies them by SQLSTATE.
 */
#include "db/Error.h"

namespace casesync::db {

namespace {
std::string firstDescription(const std::vector<ErrorRecord>& records) {
  // An empty list still gives what() a readable message.
  return records.empty() ? std::string("database error") : records.front().description;
}
}  // namespace

Error::Error(std::vector<ErrorRecord> records)
    : std::runtime_error(firstDescription(records)), records_(std::move(records)) {}

Error::Error(const std::string& message, std::vector<ErrorRecord> records)
    : std::runtime_error(message), records_(std::move(records)) {}

// "08S01" counts as a connection failure; an empty state does not.
bool isConnectionFailure(std::string_view sqlState) { return sqlState.starts_with("08"); }

std::string Error::sqlState() const { return records_.empty() ? std::string() : records_.front().sqlState; }

}  // namespace casesync::db
