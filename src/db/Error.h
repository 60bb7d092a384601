// db::Error and the error list of a database operation.
//
// Every backend turns its own failures (SQLite result codes, ODBC diagnostic
// records) into an ErrorRecord list in one place, with SQL Server's SQLSTATEs,
// so that callers can classify failures the same way whatever the backend.
// Callers read the list either from the thrown Error or from
// Connection::errors() right after the failing call.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace casesync::db {

struct ErrorRecord {
  std::string sqlState;     // five characters, e.g. "08S01", "21S01", "S0002"
  std::string description;  // the driver's message, UTF-8
  long nativeError = 0;
};

class Error : public std::runtime_error {
 public:
  // what() is the first record's description (or `message` when given).
  explicit Error(std::vector<ErrorRecord> records);
  Error(const std::string& message, std::vector<ErrorRecord> records);

  const std::vector<ErrorRecord>& records() const noexcept { return records_; }
  // SQLSTATE of the first record, empty when the list is empty.
  std::string sqlState() const;

 private:
  std::vector<ErrorRecord> records_;
};

// SQLSTATE class 08: the connection could not be made or the line was lost.
// Every backend reports a dropped link this way, so a run stops on it.
bool isConnectionFailure(std::string_view sqlState);

}  // namespace casesync::db
