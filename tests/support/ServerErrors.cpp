/*
 * Builds the error records that tests inject, each given as SQLSTATE, message text and native
 * error number in that order. The three functions that take a parameter splice the given table or
 * token into the message, so missingTable("child_jj") returns the text "Invalid object name
 * 'child_jj'.".
 */
#include "support/ServerErrors.h"

#include <string>

namespace casesync::testsupport::serverErrors {

db::ErrorRecord linkFailure() {
  return {"08S01", "[DBNETLIB][ConnectionWrite (send()).]General network error. Check your network documentation.", 11};
}

db::ErrorRecord cannotConnect() {
  return {"08001", "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.", 17};
}

db::ErrorRecord columnMismatch() {
  return {"21S01", "Insert Error: Column name or number of supplied values does not match table definition.", 213};
}

db::ErrorRecord missingTable(std::string_view table) {
  return {"S0002", "Invalid object name '" + std::string(table) + "'.", 208};
}

db::ErrorRecord syntaxError(std::string_view near) {
  return {"42000", "Incorrect syntax near '" + std::string(near) + "'.", 102};
}

// The table name is used twice: the constraint is named "PK_" plus the table. For example,
// duplicateKey("Child") names constraint 'PK_Child' and object 'Child'.
db::ErrorRecord duplicateKey(std::string_view table) {
  return {"23000",
          "Violation of PRIMARY KEY constraint 'PK_" + std::string(table) +
              "'. Cannot insert duplicate key in object '" + std::string(table) + "'.",
          2627};
}

}  // namespace casesync::testsupport::serverErrors
