// db::StatementTrace: the file an administrator asks for with --trace — one
// entry per statement a command sends (on which connection, the statement,
// how long it took, the rows it changed or read, and the error list when it
// failed), under a header line per command.
//
// The file is appended to and created readable by its owner only. Literal
// values in statements, bound parameters and error messages are masked
// unless the values were asked for: they are children's personal data. Each
// entry is written with one write(2) as it completes, so a run that dies
// leaves every statement that finished in the file.
//
// The command that asked for the trace owns it; the connections, cursors and
// links that report to it borrow it and must not outlive it. One thread at a
// time, like the connections it serves.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Error.h"
#include "db/Value.h"

namespace casesync::db {

// `sql` with every quoted string ('…', N'…') and every number replaced by
// '?' (N'?') and ? — found as the T-SQL tokeniser finds them, so a doubled
// quote inside a string or a digit inside a name changes nothing else.
std::string maskSqlValues(std::string_view sql);

// The error list a failed call leaves: a db::Error's own, else its message.
std::vector<ErrorRecord> errorsOf(const std::exception& e);

class StatementTrace {
 public:
  // What one statement did. `statement` and `params` as sent: the trace masks them.
  struct Entry {
    std::string_view label;      // the connection: "local", "KvUp", "KvSvr_20", "AppServer"
    std::string_view verb;       // "execute", "query", "connect", a remote call's path
    std::string_view statement;  // SQL text, or what else identifies the call
    const std::vector<Value>* params = nullptr;
    std::chrono::system_clock::time_point started;
    std::chrono::steady_clock::duration duration{};
    std::optional<std::int64_t> rows;  // affected, or read by a query's cursor
    std::vector<ErrorRecord> errors;
    // False for a text that carries no values, such as a connection string
    // whose secrets were hidden already.
    bool maskStatement = true;
  };

  // Opens `path` for appending, creating it with mode 0600. Throws
  // std::runtime_error naming the file when it cannot.
  StatementTrace(const std::filesystem::path& path, bool showValues);
  ~StatementTrace();
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;

  bool showsValues() const { return showValues_; }

  // "=== <time> <text> (values masked|shown) ===": one per command.
  void header(std::string_view text);
  void write(const Entry& entry);

  // Runs `call`, timed into `e`, and writes `e` — with what `describe(e,
  // result)` adds (rows, say), or with the error list `errorList(failure)`
  // gives when the call throws, which then goes on to the caller.
  template <class Call, class Describe, class ErrorsOf = std::vector<ErrorRecord> (*)(const std::exception&)>
  auto record(Entry& e, Call&& call, Describe&& describe, ErrorsOf errorList = &errorsOf);

 private:
  void append(const std::string& text);

  int fd_ = -1;
  bool showValues_ = false;
};

template <class Call, class Describe, class ErrorsOf>
auto StatementTrace::record(Entry& e, Call&& call, Describe&& describe, ErrorsOf errorList) {
  e.started = std::chrono::system_clock::now();
  const auto t0 = std::chrono::steady_clock::now();
  try {
    auto result = call();
    e.duration = std::chrono::steady_clock::now() - t0;
    describe(e, result);
    write(e);
    return result;
  } catch (const std::exception& failure) {
    e.duration = std::chrono::steady_clock::now() - t0;
    e.errors = errorList(failure);
    write(e);
    throw;
  }
}

}  // namespace casesync::db
