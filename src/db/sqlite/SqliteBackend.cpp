#include "db/sqlite/SqliteBackend.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "db/RowChangingVerb.h"
#include "db/SqliteConnection.h"
#include "db/SqliteErrors.h"
#include "db/TsqlDialect.h"
#include "db/sqlite/SqliteColumnType.h"
#include "db/sqlite/SqliteCursor.h"
#include "text/Blanks.h"

namespace casesync::db {

namespace {

[[noreturn]] void throwRecord(std::string sqlState, std::string message) {
  throw Error(message, {ErrorRecord{std::move(sqlState), message, 0}});
}

// Milliseconds a statement waits for a lock held by another connection.
// SQLite has no command time-out of its own; "0 = no limit" becomes one
// minute, because in this single-process use a lock held that long means two
// of our own connections wait on each other, and failing beats hanging the
// window.
int busyMilliseconds(std::chrono::seconds timeout) {
  if (timeout.count() <= 0) return 60'000;
  if (timeout.count() >= INT_MAX / 1000) return INT_MAX;
  return static_cast<int>(timeout.count() * 1000);
}

}  // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path, std::chrono::seconds timeout) {
  return openSqlite(path, timeout, Access::ReadWrite);
}

std::unique_ptr<Connection> openSqlite(const std::string& path, std::chrono::seconds timeout, Access access) {
  if (path.empty()) throwRecord("08001", "no SQLite database file named (Data Source is empty)");
  const bool readOnly = access == Access::ReadOnly;
  sqlite3* raw = nullptr;
  int rc = ::sqlite3_open_v2(path.c_str(), &raw, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
  auto db = sqlite::SqliteDatabase::owning(raw);
  auto failOpen = [&](int code) {
    ErrorRecord r = sqliteErrorRecord(code, raw ? ::sqlite3_errmsg(raw) : ::sqlite3_errstr(code), true);
    std::string msg = "cannot open the SQLite database " + path + ": " + r.description;
    throw Error(msg, {std::move(r)});
  };
  if (rc != SQLITE_OK) failOpen(raw ? ::sqlite3_extended_errcode(raw) : rc);
  ::sqlite3_extended_result_codes(raw, 1);
  ::sqlite3_busy_timeout(raw, busyMilliseconds(timeout));
  // The first statement reads the file: a file that is no database fails here, while opening.
  // A reader leaves the journal mode as it found it.
  rc = ::sqlite3_exec(raw, readOnly ? "PRAGMA schema_version" : "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) failOpen(::sqlite3_extended_errcode(raw));
  return std::make_unique<sqlite::SqliteBackend>(std::move(db));
}

std::unique_ptr<Connection> adoptSqlite(sqlite3* db) {
  if (!db) throwRecord("08001", "the host passed no SQLite connection");
  return std::make_unique<sqlite::SqliteBackend>(sqlite::SqliteDatabase::borrowing(db));
}

namespace sqlite {

namespace {

// True for statements whose row count SQL Server reports (INSERT, UPDATE,
// DELETE); DDL and SELECT report none.
bool reportsRowCount(sqlite3_stmt* stmt) {
  if (::sqlite3_stmt_readonly(stmt) || ::sqlite3_column_count(stmt) != 0) return false;
  const char* s = ::sqlite3_sql(stmt);
  return s && changesRows(s);
}

constexpr std::size_t kKeptStatements = 16;

bool onlyBlanks(std::string_view s) {
  for (char c : s)
    if (!text::isBlank(c) && c != ';') return false;
  return true;
}

}  // namespace

SqliteBackend::SqliteBackend(SqliteDatabase db) : db_(std::move(db)) {
  const char* file = db_.get() ? ::sqlite3_db_filename(db_.get(), "main") : nullptr;
  file_ = DatabaseFileWatch(file ? file : "");
}

template <class F>
auto SqliteBackend::guarded(F&& operation) {
  errors_.clear();
  try {
    return operation();
  } catch (const Error& e) {
    // Failures found outside SQLite (the planner, a closed connection) land in the list too.
    if (errors_.empty()) errors_ = e.records();
    throw;
  }
}

sqlite3* SqliteBackend::handle() {
  sqlite3* db = db_.get();
  if (!db) throwRecord("08003", "the database connection is closed");
  if (lost_) throwRecord("08S01", "the database file was deleted or moved while it was open");
  return db;
}

sqlite3* SqliteBackend::checkedHandle() {
  sqlite3* db = handle();
  // In WAL mode SQLite goes on writing into a file that was deleted or
  // replaced under it, and everything written would be lost with the last
  // handle. So it is asked once per operation (each public call), before
  // anything of it runs, and a lost file counts as a lost server from then
  // on. Our own descriptor answers with one fstat(); without one, SQLite's
  // check stats the path.
  int moved = 0;
  if (file_.watching() ? file_.unlinked()
                       : ::sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
    lost_ = true;
    throwRecord("08S01", "the database file was deleted or moved while it was open");
  }
  return db;
}

void SqliteBackend::fail(std::vector<ErrorRecord> records) {
  errors_ = std::move(records);
  throw Error(errors_);
}

void SqliteBackend::failWithSqliteError(int resultCode) {
  sqlite3* db = db_.get();
  int code = db ? ::sqlite3_extended_errcode(db) : resultCode;
  // The handle's code is the extended form of the step's result, unless another call intervened.
  if ((code & 0xff) != (resultCode & 0xff)) code = resultCode;
  fail({sqliteErrorRecord(code, db ? ::sqlite3_errmsg(db) : ::sqlite3_errstr(resultCode))});
}

SqliteStatement SqliteBackend::prepare(std::string_view sql, std::string_view* rest) {
  sqlite3* db = handle();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = ::sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  SqliteStatement stmt(raw);
  if (rc != SQLITE_OK) failWithSqliteError(rc);
  if (rest) *rest = tail ? sql.substr(static_cast<std::size_t>(tail - sql.data())) : std::string_view();
  return stmt;
}

std::int64_t SqliteBackend::stepToEnd(sqlite3_stmt* statement) {
  int rc;
  while ((rc = ::sqlite3_step(statement)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) failWithSqliteError(rc);
  return reportsRowCount(statement) ? ::sqlite3_changes64(db_.get()) : -1;
}

std::int64_t SqliteBackend::runAll(std::string_view sql) {
  std::int64_t affected = -1;
  while (!onlyBlanks(sql)) {
    std::string_view rest;
    SqliteStatement stmt = prepare(sql, &rest);
    sql = rest;
    if (!stmt) continue;  // only a comment
    std::int64_t n = stepToEnd(stmt.get());
    if (n >= 0) affected = (affected < 0 ? 0 : affected) + n;
  }
  return affected;
}

bool SqliteBackend::condition(const std::string& conditionQuery) {
  SqliteStatement stmt = prepare(conditionQuery);
  int rc = ::sqlite3_step(stmt.get());
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) failWithSqliteError(rc);
  return ::sqlite3_column_int64(stmt.get(), 0) != 0;
}

std::int64_t SqliteBackend::execute(std::string_view sql) {
  return guarded([&] {
    checkedHandle();
    // Most statements need no plan: they run from the caller's text.
    if (std::optional<std::string_view> plain = plainTsqlStatement(sql)) return runAll(*plain);
    std::int64_t affected = -1;
    for (const SqliteStep& step : planTsqlForSqlite(sql)) {
      const auto& chosen = step.condition.empty() || condition(step.condition) ? step.statements : step.otherwise;
      for (const std::string& s : chosen) {
        std::int64_t n = runAll(s);
        if (n >= 0) affected = (affected < 0 ? 0 : affected) + n;
      }
    }
    return affected;
  });
}

void SqliteBackend::bindAll(sqlite3_stmt* s, const std::vector<Value>& params) {
  if (::sqlite3_bind_parameter_count(s) != static_cast<int>(params.size()))
    throwRecord("07002", "the statement has " + std::to_string(::sqlite3_bind_parameter_count(s)) +
                             " parameters but " + std::to_string(params.size()) + " values were given");
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Value& v = params[i];
    const int at = static_cast<int>(i + 1);
    int rc;
    if (v.isNull())
      rc = ::sqlite3_bind_null(s, at);
    else if (v.isText())
      rc = ::sqlite3_bind_text64(s, at, v.text().data(), v.text().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (v.isInteger())
      rc = ::sqlite3_bind_int64(s, at, v.integer());
    else if (v.isReal())
      rc = ::sqlite3_bind_double(s, at, v.real());
    else
      rc = ::sqlite3_bind_int(s, at, v.boolean() ? 1 : 0);
    if (rc != SQLITE_OK) failWithSqliteError(rc);
  }
}

SqliteStatement SqliteBackend::prepareBound(std::string_view sql, const std::vector<Value>& params) {
  std::string text = rewriteTsqlForSqlite(sql);
  std::string_view rest;
  SqliteStatement stmt = prepare(text, &rest);
  if (!stmt || !onlyBlanks(rest))
    throwRecord("HY000", "a statement with bound parameters must be exactly one statement");
  bindAll(stmt.get(), params);
  return stmt;
}

sqlite3_stmt* SqliteBackend::keptStatement(std::string_view sql) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->first != sql) continue;
    std::rotate(it, it + 1, kept_.end());
    return kept_.back().second.get();
  }
  std::string text = rewriteTsqlForSqlite(sql);
  sqlite3* db = handle();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = ::sqlite3_prepare_v3(db, text.data(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &raw, &tail);
  SqliteStatement stmt(raw);
  if (rc != SQLITE_OK) failWithSqliteError(rc);
  const std::string_view rest = tail ? std::string_view(text).substr(static_cast<std::size_t>(tail - text.data())) : "";
  if (!stmt || !onlyBlanks(rest))
    throwRecord("HY000", "a statement with bound parameters must be exactly one statement");
  if (kept_.size() == kKeptStatements) kept_.erase(kept_.begin());
  kept_.emplace_back(std::string(sql), std::move(stmt));
  return kept_.back().second.get();
}

std::int64_t SqliteBackend::execute(std::string_view sql, const std::vector<Value>& params) {
  return guarded([&] {
    checkedHandle();
    sqlite3_stmt* s = keptStatement(sql);
    // Reset whatever way this run ends: a kept statement must hold no lock between runs.
    struct ResetAfter {
      sqlite3_stmt* s;
      ~ResetAfter() {
        ::sqlite3_reset(s);
        ::sqlite3_clear_bindings(s);
      }
    } resetAfter{s};
    bindAll(s, params);
    return stepToEnd(s);
  });
}

std::unique_ptr<Cursor> SqliteBackend::query(std::string_view sql, const std::vector<Value>& params) {
  return guarded([&]() -> std::unique_ptr<Cursor> {
    checkedHandle();
    return open(prepareBound(sql, params));
  });
}

std::unique_ptr<Cursor> SqliteBackend::query(std::string_view sql) {
  return guarded([&]() -> std::unique_ptr<Cursor> {
    checkedHandle();
    if (std::optional<std::string_view> plain = plainTsqlStatement(sql)) return open(prepare(*plain));
    // Statements before the last one run first (SET-like preambles); the last one is the result.
    std::vector<std::string> statements;
    for (SqliteStep& step : planTsqlForSqlite(sql)) {
      if (!step.condition.empty()) throwRecord("HY000", "an IF batch returns no rows; run it with execute");
      for (std::string& s : step.statements) statements.push_back(std::move(s));
    }
    if (statements.empty()) throwRecord("HY000", "the query holds no statement");
    for (std::size_t i = 0; i + 1 < statements.size(); ++i) runAll(statements[i]);
    return open(prepare(statements.back()));
  });
}

// Steps a prepared query once, so a query that fails fails here, and hands
// out the cursor.
std::unique_ptr<Cursor> SqliteBackend::open(SqliteStatement stmt) {
  if (!stmt) throwRecord("HY000", "the query holds no statement");
  int rc = ::sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) failWithSqliteError(rc);
  return std::make_unique<SqliteCursor>(*this, std::move(stmt), rc);
}

std::vector<ColumnInfo> SqliteBackend::tableColumns(std::string_view table) {
  return guarded([&] {
    checkedHandle();
    SqliteStatement stmt = prepare("SELECT name, type FROM pragma_table_info(?1)");
    ::sqlite3_bind_text64(stmt.get(), 1, table.data(), table.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    std::vector<ColumnInfo> out;
    int rc;
    while ((rc = ::sqlite3_step(stmt.get())) == SQLITE_ROW) {
      auto text = [&](int c) {
        const unsigned char* t = ::sqlite3_column_text(stmt.get(), c);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<std::size_t>(::sqlite3_column_bytes(stmt.get(), c)))
                 : std::string();
      };
      out.push_back(ColumnInfo{text(0), columnTypeFromDeclared(text(1))});
    }
    if (rc != SQLITE_DONE) failWithSqliteError(rc);
    if (out.empty()) {
      std::string msg = "no such table: " + std::string(table);
      fail({ErrorRecord{"S0002", msg, SQLITE_ERROR}});
    }
    return out;
  });
}

}  // namespace sqlite
}  // namespace casesync::db
