// db::Transaction: BEGIN TRANSACTION on construction, COMMIT TRANSACTION on
// commit(), ROLLBACK TRANSACTION when the scope is left without commit() —
// by an error, most often. The TRANSACTION keyword keeps the statements
// valid T-SQL as well as SQLite. MariaDB knows neither form (and reads BEGIN
// as the start of a block in Oracle mode): it gets START TRANSACTION, COMMIT
// and ROLLBACK. Borrows the connection; one thread.
#pragma once

#include <strings.h>

#include "db/Connection.h"

namespace casesync::db {

class Transaction {
 public:
  explicit Transaction(Connection& connection)
      : connection_(connection), mariaDb_(::strncasecmp(connection.dbmsName().c_str(), "MariaDB", 7) == 0) {
    connection_.execute(mariaDb_ ? "START TRANSACTION" : "BEGIN TRANSACTION");
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (!open_) return;
    try {
      connection_.execute(mariaDb_ ? "ROLLBACK" : "ROLLBACK TRANSACTION");
    } catch (...) {
      // the error that brought us here is the one worth reporting
    }
  }
  void commit() {
    connection_.execute(mariaDb_ ? "COMMIT" : "COMMIT TRANSACTION");
    open_ = false;
  }

 private:
  Connection& connection_;
  bool mariaDb_;
  bool open_ = true;
};

}  // namespace casesync::db
