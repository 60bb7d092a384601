// An in-memory stand-in for a backend, for the wrapper tests: it keeps the
// statements that reached it and answers with a fixed row count and no rows.
#pragma once

#include <string>
#include <vector>

#include "db/Connection.h"

namespace casesync::testsupport {

// A result with no columns. next() is false on the first call, so callers see zero rows. The
// getters return null or zero defaults for any index, without checking bounds.
class EmptyCursor : public db::Cursor {
 public:
  const std::vector<db::ColumnInfo>& columns() const override { return columns_; }
  bool next() override { return false; }
  bool isNull(std::size_t) const override { return true; }
  std::string text(std::size_t) const override { return {}; }
  std::int64_t integer(std::size_t) const override { return 0; }
  double real(std::size_t) const override { return 0; }
  bool boolean(std::size_t) const override { return false; }
  db::Value value(std::size_t) const override { return {}; }

 private:
  std::vector<db::ColumnInfo> columns_;
};

// Records the text of every execute and query in reached, in call order. The parameterized
// overloads forward to the plain ones, so parameters are dropped and only the text is kept.
class FakeConnection : public db::Connection {
 public:
  std::vector<std::string> reached;
  // Count that every execute returns, including calls through the parameterized overload.
  std::int64_t rows = 1;
  // close() only clears this flag, which lets tests check whether the wrapper closed the inner
  // connection.
  bool connected = true;

  bool isConnected() const override { return connected; }
  void close() noexcept override { connected = false; }
  std::int64_t execute(std::string_view sql) override {
    reached.emplace_back(sql);
    return rows;
  }
  std::int64_t execute(std::string_view sql, const std::vector<db::Value>&) override { return execute(sql); }
  std::unique_ptr<db::Cursor> query(std::string_view sql) override {
    reached.emplace_back(sql);
    return std::make_unique<EmptyCursor>();
  }
  std::unique_ptr<db::Cursor> query(std::string_view sql, const std::vector<db::Value>&) override { return query(sql); }
  const std::vector<db::ErrorRecord>& errors() const override { return errors_; }
  std::vector<db::ColumnInfo> tableColumns(std::string_view) override { return {}; }
  std::string dbmsName() const override { return "fake"; }

 private:
  // Never filled, so errors() is always empty here.
  std::vector<db::ErrorRecord> errors_;
};

}  // namespace casesync::testsupport
