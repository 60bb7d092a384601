// Error records as SQL Server reports them, for tests that inject failures.
//
// The exchange classifies a failure by the SQLSTATE of the first record
// (class 08 broken link, class 21 column mismatch, S0002 missing table) and
// shows the description to the user, so tests need realistic texts and
// native numbers, not placeholders. Plain functions returning values.
#pragma once

#include <string_view>

#include "db/Error.h"

namespace casesync::testsupport::serverErrors {

db::ErrorRecord linkFailure();     // 08S01: the line dropped during a statement
db::ErrorRecord cannotConnect();   // 08001: no server at the address
db::ErrorRecord columnMismatch();  // 21S01: insert with another number of values than columns
db::ErrorRecord missingTable(std::string_view table);  // S0002
db::ErrorRecord syntaxError(std::string_view near);    // 42000
db::ErrorRecord duplicateKey(std::string_view table);  // 23000

}  // namespace casesync::testsupport::serverErrors
