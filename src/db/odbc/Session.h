// Session: what an ODBC connection and its cursors share — the text calls in
// the driver's encoding, how to read the driver's diagnostics, and the error
// list of the last operation.
//
// Owned by OdbcConnection (at a fixed address, so cursors can hold a
// reference); cursors must be destroyed before their connection. One thread.
#pragma once

#include <sql.h>

#include <string_view>
#include <vector>

#include "db/Error.h"
#include "db/odbc/Diagnostics.h"
#include "db/odbc/TextCalls.h"

namespace casesync::db::odbc {

class Session {
 public:
  Session(TextMode mode, DiagnosticsPolicy policy) : text_(mode), policy_(policy) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  TextCalls& text() { return text_; }
  const std::vector<ErrorRecord>& errors() const { return errors_; }

  // Runs one public operation: clears the error list first and keeps the
  // records of a db::Error it throws, so errors() describes the last operation.
  template <typename Operation>
  auto operation(Operation&& op) {
    errors_.clear();
    try {
      return op();
    } catch (const Error& e) {
      errors_ = e.records();
      throw;
    }
  }

  // Throws the handle's diagnostics as db::Error unless `rc` reports success.
  // SQL_NO_DATA counts as success; callers that care look at `rc` themselves.
  void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, std::string_view what) {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail(handleType, handle, what);
  }
  [[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view what) {
    throw Error(readDiagnostics(text_, handleType, handle, policy_, what));
  }

 private:
  TextCalls text_;
  DiagnosticsPolicy policy_;
  std::vector<ErrorRecord> errors_;
};

}  // namespace casesync::db::odbc
