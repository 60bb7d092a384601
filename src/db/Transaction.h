// db::Transaction: BEGIN TRANSACTION on construction, COMMIT TRANSACTION on
// commit(), ROLLBACK TRANSACTION when the scope is left without commit() —
// by an error, most often. The TRANSACTION keyword keeps the statements
// valid T-SQL as well as SQLite. Borrows the connection; one thread.
#pragma once

#include "db/Connection.h"

namespace casesync::db {

class Transaction {
 public:
  explicit Transaction(Connection& connection) : connection_(connection) { connection_.execute("BEGIN TRANSACTION"); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (!open_) return;
    try {
      connection_.execute("ROLLBACK TRANSACTION");
    } catch (...) {
      // the error that brought us here is the one worth reporting
    }
  }
  void commit() {
    connection_.execute("COMMIT TRANSACTION");
    open_ = false;
  }

 private:
  Connection& connection_;
  bool open_ = true;
};

}  // namespace casesync::db
