/*
 * Counts open results in a State shared by the wrapper and every cursor it returns. A cursor adds
 * one when it is built and takes it back exactly once, at end of rows or on destruction. admit
 * runs before each execute, query and column look-up and throws while the count is above zero. It
 * records the refusal so that errors() reports it until the next call is admitted.
 */
#include "support/OneResultConnection.h"

namespace casesync::testsupport {

namespace {

class OneResultCursor : public db::Cursor {
 public:
  OneResultCursor(std::unique_ptr<db::Cursor> inner, std::shared_ptr<OneResultConnection::State> state)
      : inner_(std::move(inner)), state_(std::move(state)) {
    // Counted only after the inner query has returned a cursor; if the inner query throws, no
    // cursor exists and the count is unchanged.
    ++state_->open;
  }
  ~OneResultCursor() override { release(); }

  const std::vector<db::ColumnInfo>& columns() const override { return inner_->columns(); }
  bool next() override {
    // After release the inner cursor is not touched again, so reading past the end returns false
    // and cannot lower the count a second time.
    if (released_) return false;
    const bool more = inner_->next();
    // Releasing at end of rows frees the connection even while the caller keeps the cursor object
    // alive.
    if (!more) release();
    return more;
  }
  bool isNull(std::size_t column) const override { return inner_->isNull(column); }
  std::string text(std::size_t column) const override { return inner_->text(column); }
  std::int64_t integer(std::size_t column) const override { return inner_->integer(column); }
  double real(std::size_t column) const override { return inner_->real(column); }
  bool boolean(std::size_t column) const override { return inner_->boolean(column); }
  db::Value value(std::size_t column) const override { return inner_->value(column); }

 private:
  void release() {
    // The guard keeps the destructor from lowering the count again for a cursor already read to
    // the end.
    if (released_) return;
    released_ = true;
    --state_->open;
  }

  std::unique_ptr<db::Cursor> inner_;
  // Shared ownership keeps the State alive when a cursor outlives the wrapper that made it.
  std::shared_ptr<OneResultConnection::State> state_;
  bool released_ = false;
};

}  // namespace

void OneResultConnection::admit() {
  // Reset first, so an admitted call makes errors() return the inner connection's list again.
  state_->refusedLast = false;
  if (state_->open == 0) return;
  ++state_->refusals;
  state_->refusedLast = true;
  const std::string message = "Connection is busy with results for another command";
  // Kept in the shared State so that errors() can return a reference that is still valid after the
  // throw.
  state_->refusal = {db::ErrorRecord{"HY000", message, 0}};
  throw db::Error(message, state_->refusal);
}

std::int64_t OneResultConnection::execute(std::string_view sql) {
  admit();
  return ForwardingConnection::execute(sql);
}

std::int64_t OneResultConnection::execute(std::string_view sql, const std::vector<db::Value>& params) {
  admit();
  return ForwardingConnection::execute(sql, params);
}

std::unique_ptr<db::Cursor> OneResultConnection::query(std::string_view sql) {
  admit();
  return std::make_unique<OneResultCursor>(ForwardingConnection::query(sql), state_);
}

const std::vector<db::ErrorRecord>& OneResultConnection::errors() const {
  return state_->refusedLast ? state_->refusal : ForwardingConnection::errors();
}

std::vector<db::ColumnInfo> OneResultConnection::tableColumns(std::string_view table) {
  admit();
  return ForwardingConnection::tableColumns(table);
}

}  // namespace casesync::testsupport
