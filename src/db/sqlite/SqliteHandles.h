// RAII owners of SQLite's two handles. Each is move-only; release never throws.
//
// SqliteDatabase either owns its sqlite3* (closed with sqlite3_close_v2, which
// also copes with statements still alive) or borrows a host's handle, which it
// never closes. SqliteStatement owns a prepared statement and finalizes it.
// Used by the thread that uses the connection.
#pragma once

#include <sqlite3.h>

#include <utility>

namespace casesync::db::sqlite {

class SqliteDatabase {
 public:
  SqliteDatabase() = default;
  static SqliteDatabase owning(sqlite3* db) { return SqliteDatabase(db, true); }
  static SqliteDatabase borrowing(sqlite3* db) { return SqliteDatabase(db, false); }

  SqliteDatabase(SqliteDatabase&& o) noexcept : db_(std::exchange(o.db_, nullptr)), owns_(o.owns_) {}
  SqliteDatabase& operator=(SqliteDatabase&& o) noexcept {
    if (this != &o) {
      reset();
      db_ = std::exchange(o.db_, nullptr);
      owns_ = o.owns_;
    }
    return *this;
  }
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  ~SqliteDatabase() { reset(); }

  sqlite3* get() const { return db_; }
  bool owns() const { return owns_; }
  void reset() noexcept {
    if (db_ && owns_) ::sqlite3_close_v2(db_);
    db_ = nullptr;
  }

 private:
  SqliteDatabase(sqlite3* db, bool owns) : db_(db), owns_(owns) {}
  sqlite3* db_ = nullptr;
  bool owns_ = false;
};

class SqliteStatement {
 public:
  SqliteStatement() = default;
  explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  SqliteStatement(SqliteStatement&& o) noexcept : stmt_(std::exchange(o.stmt_, nullptr)) {}
  SqliteStatement& operator=(SqliteStatement&& o) noexcept {
    if (this != &o) {
      reset();
      stmt_ = std::exchange(o.stmt_, nullptr);
    }
    return *this;
  }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement() { reset(); }

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }
  void reset() noexcept {
    if (stmt_) ::sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace casesync::db::sqlite
