// The floor of a direct step: what the step sent to its databases, recorded
// to a file as it runs, and replayed bare through the SQLite C API on fresh
// copies of the same databases — the same statement texts (in SQLite's
// dialect), in the same order, in the cheapest way SQLite allows:
//   - read from the file one record at a time, so no value is held in memory
//     beyond the statement being replayed;
//   - a query's rows are stepped through as far as the step fetched them, and
//     only the columns the step read are read, each with the accessor it used;
//   - a statement text is prepared once and kept for reuse (reset, rebound),
//     the most a client of SQLite can save.
// A step can therefore never be cheaper than its floor; what it spends above
// it is its own work (reading batches, building statements, the dialect
// rewrite, logging, message pumping).
//
// The recording also counts the round trips to the server: every execute and
// every query sent over a connection marked as the server side.
//
// Header only; the benchmarks link only the test-support library. One thread.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <algorithm>
#include <vector>

#include "db/Connection.h"
#include "db/TsqlDialect.h"
#include "support/ForwardingConnection.h"

namespace casesync::bench {

// Record layout (all lengths uint32, native byte order):
//   side ('L' local, 'S' server), kind ('E' execute, 'Q' query),
//   the plan: step count, per step: condition, statement count + texts,
//   otherwise count + texts; then the bound values: count, per value a type
//   byte (n t i r b) and its text; then the column count and one byte per
//   column, the accessors the step used on it (bit set), and for a query the
//   rows it fetched (both patched in when the cursor closes).
namespace tape {

enum Access : unsigned char { kNull = 1, kText = 2, kInteger = 4, kReal = 8, kValue = 16 };

inline void putText(std::ostream& out, std::string_view s) {
  const auto n = static_cast<std::uint32_t>(s.size());
  out.write(reinterpret_cast<const char*>(&n), sizeof n);
  out.write(s.data(), static_cast<std::streamsize>(s.size()));
}
inline std::uint32_t getCount(std::istream& in) {
  std::uint32_t n = 0;
  in.read(reinterpret_cast<char*>(&n), sizeof n);
  return n;
}
inline void putCount(std::ostream& out, std::size_t n) {
  const auto v = static_cast<std::uint32_t>(n);
  out.write(reinterpret_cast<const char*>(&v), sizeof v);
}
// Reads a text into `s`, reusing its storage: the replay allocates nothing
// per statement once its buffers have grown to the longest text.
inline void readText(std::istream& in, std::string& s) {
  s.resize(getCount(in));
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
}

}  // namespace tape

// Forwards to the inner cursor and notes which columns were read, and how;
// the notes are written into the query's record when the cursor goes.
class TapedCursor final : public db::Cursor {
 public:
  TapedCursor(std::unique_ptr<db::Cursor> inner, std::ofstream& out, std::streampos columnsAt)
      : inner_(std::move(inner)), out_(out), at_(columnsAt), access_(inner_->columns().size(), 0) {}
  ~TapedCursor() override {
    const std::streampos end = out_.tellp();
    out_.seekp(at_);
    out_.write(reinterpret_cast<const char*>(access_.data()), static_cast<std::streamsize>(access_.size()));
    tape::putCount(out_, fetches_);
    out_.seekp(end);
  }
  TapedCursor(const TapedCursor&) = delete;
  TapedCursor& operator=(const TapedCursor&) = delete;

  const std::vector<db::ColumnInfo>& columns() const override { return inner_->columns(); }
  bool next() override {
    ++fetches_;
    return inner_->next();
  }
  bool isNull(std::size_t c) const override { return note(c, tape::kNull), inner_->isNull(c); }
  std::string text(std::size_t c) const override { return note(c, tape::kText), inner_->text(c); }
  std::int64_t integer(std::size_t c) const override { return note(c, tape::kInteger), inner_->integer(c); }
  double real(std::size_t c) const override { return note(c, tape::kReal), inner_->real(c); }
  bool boolean(std::size_t c) const override { return note(c, tape::kInteger), inner_->boolean(c); }
  db::Value value(std::size_t c) const override { return note(c, tape::kValue), inner_->value(c); }

 private:
  void note(std::size_t c, unsigned char how) const {
    if (c < access_.size()) access_[c] |= how;
  }
  std::unique_ptr<db::Cursor> inner_;
  std::ofstream& out_;
  std::streampos at_;
  mutable std::vector<unsigned char> access_;
  std::size_t fetches_ = 0;
};

// Records every statement that passes, in SQLite's dialect, to `out`.
class TapingConnection final : public testsupport::ForwardingConnection {
 public:
  TapingConnection(std::unique_ptr<db::Connection> inner, std::ofstream& out, bool server)
      : ForwardingConnection(std::move(inner)), out_(out), side_(server ? 'S' : 'L') {}
  TapingConnection(db::Connection& inner, std::ofstream& out, bool server)
      : ForwardingConnection(inner), out_(out), side_(server ? 'S' : 'L') {}

  std::int64_t execute(std::string_view sql) override {
    record('E', sql, {});
    tape::putCount(out_, 0);
    return ForwardingConnection::execute(sql);
  }
  std::int64_t execute(std::string_view sql, const std::vector<db::Value>& params) override {
    record('E', sql, params);
    tape::putCount(out_, 0);
    return ForwardingConnection::execute(sql, params);
  }
  std::unique_ptr<db::Cursor> query(std::string_view sql) override {
    record('Q', sql, {});
    std::unique_ptr<db::Cursor> inner;
    try {
      inner = ForwardingConnection::query(sql);
    } catch (...) {
      tape::putCount(out_, 0);  // no columns
      tape::putCount(out_, 0);  // no rows fetched
      throw;
    }
    tape::putCount(out_, inner->columns().size());
    const std::streampos at = out_.tellp();
    out_.write(std::string(inner->columns().size(), '\0').data(), static_cast<std::streamsize>(inner->columns().size()));
    tape::putCount(out_, 0);  // rows fetched, patched in when the cursor goes
    return std::make_unique<TapedCursor>(std::move(inner), out_, at);
  }

  // Statements and queries sent through this connection so far.
  std::size_t roundTrips() const { return roundTrips_; }

 private:
  void record(char kind, std::string_view sql, const std::vector<db::Value>& params) {
    ++roundTrips_;
    out_.put(side_);
    out_.put(kind);
    const auto plan = db::planTsqlForSqliteUncached(sql);
    tape::putCount(out_, plan.size());
    for (const auto& step : plan) {
      tape::putText(out_, step.condition);
      tape::putCount(out_, step.statements.size());
      for (const auto& s : step.statements) tape::putText(out_, s);
      tape::putCount(out_, step.otherwise.size());
      for (const auto& s : step.otherwise) tape::putText(out_, s);
    }
    tape::putCount(out_, params.size());
    for (const auto& v : params) {
      out_.put(v.isNull() ? 'n' : v.isText() ? 't' : v.isInteger() ? 'i' : v.isReal() ? 'r' : 'b');
      tape::putText(out_, v.toText());
    }
  }
  std::ofstream& out_;
  char side_;
  std::size_t roundTrips_ = 0;
};

// A bare SQLite handle with the benchmarks' settings. Texts run with bound
// values are prepared once and kept (a few dozen at most), as a client of
// SQLite would keep them; texts with their values written in are prepared
// each time, since each is new.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + file.string());
    sqlite3_busy_timeout(db_, 15000);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  }
  ~RawDb() {
    for (auto& kept : kept_) sqlite3_finalize(kept.second);
    sqlite3_close_v2(db_);
  }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs every statement of `sql`; a query's rows are stepped through and the
  // columns in `access` read as noted. `params` bind to the one statement.
  // False when a statement failed.
  // `steps`: at most so many sqlite3_step calls (0: to the end).
  bool run(const std::string& sql, const std::vector<std::pair<char, std::string>>& params,
           const std::string& access, std::size_t steps = 0) {
    if (!params.empty()) {
      sqlite3_stmt* stmt = kept(sql);
      if (!stmt) return false;
      for (std::size_t i = 0; i < params.size(); ++i) bind(stmt, static_cast<int>(i + 1), params[i]);
      return stepAll(stmt, access, steps);
    }
    const char* at = sql.data();
    const char* end = sql.data() + sql.size();
    bool ok = true;
    while (at < end) {
      sqlite3_stmt* stmt = nullptr;
      const char* tail = nullptr;
      if (sqlite3_prepare_v2(db_, at, static_cast<int>(end - at), &stmt, &tail) != SQLITE_OK) return false;
      at = tail;
      if (!stmt) continue;
      ok = stepAll(stmt, access, steps) && ok;
      sqlite3_finalize(stmt);
    }
    return ok;
  }

  // The first column of the first row of `sql`, as a condition: non-zero.
  bool condition(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) return false;
    const bool yes = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int64(stmt, 0) != 0;
    sqlite3_finalize(stmt);
    return yes;
  }

 private:
  sqlite3_stmt* kept(const std::string& sql) {
    for (auto& [text, stmt] : kept_)
      if (text == sql) {
        sqlite3_reset(stmt);
        return stmt;
      }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    if (kept_.size() == kKept) {
      sqlite3_finalize(kept_.front().second);
      kept_.erase(kept_.begin());
    }
    kept_.emplace_back(sql, stmt);
    return stmt;
  }

  static void bind(sqlite3_stmt* stmt, int at, const std::pair<char, std::string>& p) {
    const auto& [type, v] = p;
    if (type == 'n') sqlite3_bind_null(stmt, at);
    else if (type == 'i' || type == 'b') sqlite3_bind_int64(stmt, at, std::stoll(v));
    else if (type == 'r') sqlite3_bind_double(stmt, at, std::stod(v));
    else sqlite3_bind_text(stmt, at, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  }

  // Steps `stmt` to its end, or `steps` times when not 0, reading the noted
  // columns of each row.
  static bool stepAll(sqlite3_stmt* stmt, const std::string& access, std::size_t steps) {
    for (std::size_t calls = 0; steps == 0 || calls < steps; ++calls) {
      const int rc = sqlite3_step(stmt);
      if (rc != SQLITE_ROW) return rc == SQLITE_DONE;
      const int columns = std::min(static_cast<int>(access.size()), sqlite3_column_count(stmt));
      for (int c = 0; c < columns; ++c) {
        const auto how = static_cast<unsigned char>(access[static_cast<std::size_t>(c)]);
        if (!how) continue;
        if (how & (tape::kNull | tape::kValue)) (void)sqlite3_column_type(stmt, c);
        if (how & (tape::kText | tape::kValue)) (void)sqlite3_column_bytes(stmt, c), (void)sqlite3_column_text(stmt, c);
        if (how & tape::kInteger) (void)sqlite3_column_int64(stmt, c);
        if (how & tape::kReal) (void)sqlite3_column_double(stmt, c);
      }
    }
    return true;
  }

  static constexpr std::size_t kKept = 32;
  sqlite3* db_ = nullptr;
  std::vector<std::pair<std::string, sqlite3_stmt*>> kept_;
};

// Replays a recorded file on `local` and `server`; the number of statements
// that failed (a correct floor has none).
inline std::size_t replay(const std::filesystem::path& file, RawDb& local, RawDb& server) {
  std::ifstream in(file, std::ios::binary);
  std::size_t failures = 0;
  // Every buffer lives across records, so reading the tape costs the floor
  // no allocation per statement (a real client has its statement in hand).
  struct Step {
    std::string condition;
    std::vector<std::string> statements, otherwise;
  };
  std::vector<Step> plan;
  std::vector<std::pair<char, std::string>> params;
  std::string access;
  const std::string noColumns;
  for (int side; (side = in.get()) != EOF;) {
    const char kind = static_cast<char>(in.get());
    RawDb& db = side == 'S' ? server : local;
    plan.resize(tape::getCount(in));
    for (Step& step : plan) {
      tape::readText(in, step.condition);
      step.statements.resize(tape::getCount(in));
      for (auto& s : step.statements) tape::readText(in, s);
      step.otherwise.resize(tape::getCount(in));
      for (auto& s : step.otherwise) tape::readText(in, s);
    }
    params.resize(tape::getCount(in));
    for (auto& p : params) {
      p.first = static_cast<char>(in.get());
      tape::readText(in, p.second);
    }
    access.resize(tape::getCount(in));
    in.read(access.data(), static_cast<std::streamsize>(access.size()));
    // A query's cursor steps as often as the step fetched (once at least: the
    // backend steps when it opens the cursor), not necessarily to the end.
    const std::size_t fetches = kind == 'Q' ? tape::getCount(in) : 0;
    // A query's preamble statements are not read; only its last statement is the cursor.
    for (const Step& step : plan) {
      const auto& chosen = step.condition.empty() || db.condition(step.condition) ? step.statements : step.otherwise;
      for (std::size_t i = 0; i < chosen.size(); ++i) {
        const bool cursor = kind == 'Q' && i + 1 == chosen.size();
        if (!db.run(chosen[i], params, cursor ? access : noColumns, cursor ? std::max<std::size_t>(fetches, 1) : 0))
          ++failures;
      }
    }
  }
  return failures;
}

}  // namespace casesync::bench
