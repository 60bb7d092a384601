// Owners of the three ODBC handles casesync uses: environment (SQLHENV),
// connection (SQLHDBC) and statement (SQLHSTMT).
//
// Each owner is move-only and releases its handle exactly once; release never
// throws, whatever the driver answers. A connection handle may be borrowed
// instead of owned: the host's own connection is wrapped that way and is
// never disconnected or freed by us. Children must be released before their
// parent (statements before their connection, the connection before its
// environment); OdbcConnection keeps that order. One thread at a time.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <utility>

namespace casesync::db::odbc {

template <SQLSMALLINT Type>
class Handle {
 public:
  enum class Ownership { Owned, Borrowed };

  Handle() noexcept = default;
  Handle(SQLHANDLE handle, Ownership ownership) noexcept : handle_(handle), owned_(ownership == Ownership::Owned) {}
  ~Handle() { reset(); }

  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept { swap(other); }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      swap(other);
    }
    return *this;
  }

  SQLHANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != SQL_NULL_HANDLE; }
  bool owned() const noexcept { return owned_; }

  // Connection handles only: from now on releasing disconnects first.
  void markConnected() noexcept { connected_ = true; }

  // Releases an owned handle (disconnecting a connected one first) and
  // forgets a borrowed one.
  void reset() noexcept {
    if (handle_ != SQL_NULL_HANDLE && owned_) {
      if constexpr (Type == SQL_HANDLE_DBC) {
        if (connected_) ::SQLDisconnect(handle_);
      }
      ::SQLFreeHandle(Type, handle_);
    }
    handle_ = SQL_NULL_HANDLE;
    owned_ = false;
    connected_ = false;
  }

 private:
  void swap(Handle& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(owned_, other.owned_);
    std::swap(connected_, other.connected_);
  }

  SQLHANDLE handle_ = SQL_NULL_HANDLE;
  bool owned_ = false;
  bool connected_ = false;
};

using EnvironmentHandle = Handle<SQL_HANDLE_ENV>;
using ConnectionHandle = Handle<SQL_HANDLE_DBC>;
using StatementHandle = Handle<SQL_HANDLE_STMT>;

}  // namespace casesync::db::odbc
