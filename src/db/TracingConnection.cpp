/*
 * Wraps a Connection so that each execute, query and tableColumns call is timed and written to the
 * StatementTrace under the connection's label. execute and tableColumns go through
 * StatementTrace::record, which writes the entry when the call returns or throws. A query instead
 * hands its timing to a TracingCursor. The cursor adds the time of each next() and of closing the
 * inner cursor, counts the rows, and writes one entry from its destructor.
 */
#include "db/TracingConnection.h"

#include <chrono>
#include <exception>
#include <optional>

namespace casesync::db {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A traced query's cursor. The statement is kept as sent (its text may be
// gone by the time the cursor closes); the trace masks it when it writes.
class TracingCursor final : public Cursor {
 public:
  // opening is the time query() took before the cursor existed, so spent_ starts from it. The
  // params are copied into an owned optional, because the entry is written long after the call
  // returns.
  TracingCursor(std::unique_ptr<Cursor> inner, StatementTrace& trace, std::string label, std::string sql,
                std::optional<std::vector<Value>> params, std::chrono::system_clock::time_point started,
                SteadyClock::duration opening)
      : inner_(std::move(inner)),
        trace_(trace),
        label_(std::move(label)),
        sql_(std::move(sql)),
        params_(std::move(params)),
        started_(started),
        spent_(opening) {}

  ~TracingCursor() override {
    // The wrapped cursor is released first, so the time it takes to close counts too.
    const SteadyClock::time_point closing = SteadyClock::now();
    inner_.reset();
    spent_ += SteadyClock::now() - closing;
    StatementTrace::Entry e;
    e.label = label_;
    e.verb = "query";
    e.statement = sql_;
    // The Entry holds views and a pointer into this cursor's own members, which stay alive until
    // write returns.
    e.params = params_ ? &*params_ : nullptr;
    e.started = started_;
    e.duration = spent_;
    e.rows = rows_;
    e.errors = std::move(errors_);
    try {
      trace_.write(e);
    } catch (...) {
      // a destructor must not throw; the statement itself succeeded or failed already
    }
  }

  const std::vector<ColumnInfo>& columns() const override { return inner_->columns(); }
  // rows_ counts only the calls that return true. A cursor of 3 rows read to the end returns true
  // 3 times and then false, giving rows 3; a cursor abandoned early reports only the rows it
  // fetched.
  bool next() override {
    const SteadyClock::time_point t0 = SteadyClock::now();
    try {
      const bool more = inner_->next();
      spent_ += SteadyClock::now() - t0;
      if (more) ++rows_;
      return more;
    } catch (const std::exception& e) {
      spent_ += SteadyClock::now() - t0;
      // The error list is kept for the destructor's entry and the exception is rethrown; a later
      // next() that succeeds does not clear it.
      errors_ = errorsOf(e);
      throw;
    }
  }
  bool isNull(std::size_t column) const override { return inner_->isNull(column); }
  std::string text(std::size_t column) const override { return inner_->text(column); }
  std::int64_t integer(std::size_t column) const override { return inner_->integer(column); }
  double real(std::size_t column) const override { return inner_->real(column); }
  bool boolean(std::size_t column) const override { return inner_->boolean(column); }
  Value value(std::size_t column) const override { return inner_->value(column); }

 private:
  std::unique_ptr<Cursor> inner_;
  StatementTrace& trace_;
  std::string label_;
  std::string sql_;
  std::optional<std::vector<Value>> params_;
  std::chrono::system_clock::time_point started_;
  SteadyClock::duration spent_;
  std::int64_t rows_ = 0;
  std::vector<ErrorRecord> errors_;
};

}  // namespace

std::int64_t TracingConnection::traceExecute(std::string_view sql, const std::vector<Value>* params) {
  StatementTrace::Entry e;
  e.label = label_;
  e.verb = "execute";
  e.statement = sql;
  e.params = params;
  return trace_.record(
      e, [&] { return params ? inner_->execute(sql, *params) : inner_->execute(sql); },
      [](StatementTrace::Entry& done, std::int64_t affected) {
        // A negative count leaves rows unset, so the trace line shows no row count.
        if (affected >= 0) done.rows = affected;
      });
}

std::unique_ptr<Cursor> TracingConnection::traceQuery(std::string_view sql, const std::vector<Value>* params) {
  const auto started = std::chrono::system_clock::now();
  const SteadyClock::time_point t0 = SteadyClock::now();
  std::unique_ptr<Cursor> cursor;
  try {
    cursor = params ? inner_->query(sql, *params) : inner_->query(sql);
  } catch (const std::exception& failure) {
    // A query that did not open is written at once: no cursor will close.
    StatementTrace::Entry e;
    e.label = label_;
    e.verb = "query";
    e.statement = sql;
    e.params = params;
    e.started = started;
    e.duration = SteadyClock::now() - t0;
    e.errors = errorsOf(failure);
    trace_.write(e);
    throw;
  }
  // The time measured up to here becomes the cursor's starting duration, and the SQL text is
  // copied into a string the cursor owns.
  return std::make_unique<TracingCursor>(std::move(cursor), trace_, label_, std::string(sql),
                                         params ? std::optional<std::vector<Value>>(*params) : std::nullopt,
                                         started, SteadyClock::now() - t0);
}

std::vector<ColumnInfo> TracingConnection::tableColumns(std::string_view table) {
  StatementTrace::Entry e;
  e.label = label_;
  e.verb = "columns";
  e.statement = table;
  return trace_.record(
      e, [&] { return inner_->tableColumns(table); },
      [](StatementTrace::Entry& done, const std::vector<ColumnInfo>& columns) {
        // For tableColumns, the rows field holds the number of columns found.
        done.rows = static_cast<std::int64_t>(columns.size());
      });
}

}  // namespace casesync::db
