// BoundParameters: the values of one prepared statement's '?' markers, bound
// with SQLBindParameter. The values never enter the statement text.
//
// Holds the buffers ODBC reads at SQLExecute, so it must outlive the
// execution of the statement it was bound to. One thread.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "db/Value.h"
#include "db/odbc/Session.h"

namespace casesync::db::odbc {

class BoundParameters {
 public:
  // Binds `values` to `statement` in order. Throws db::Error.
  BoundParameters(Session& session, SQLHSTMT statement, const std::vector<Value>& values);
  BoundParameters(const BoundParameters&) = delete;
  BoundParameters& operator=(const BoundParameters&) = delete;

 private:
  struct Buffer {
    std::string text;  // text in the driver's encoding
    std::int64_t integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQLLEN indicator = 0;
  };
  std::vector<Buffer> buffers_;  // sized once: ODBC keeps pointers into it
};

}  // namespace casesync::db::odbc
