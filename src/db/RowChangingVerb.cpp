/*
 * Reports whether a statement, after trimming blanks, begins with one of four row-changing verbs,
 * matched as a case-insensitive prefix.
 */
#include "db/RowChangingVerb.h"

#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::db {

bool changesRows(std::string_view sql) {
  sql = text::trimmed(sql);
  for (std::string_view verb : {"insert", "update", "delete", "replace"})
    if (text::startsWithIgnoringAsciiCase(sql, verb)) return true;
  return false;
}

}  // namespace casesync::db
