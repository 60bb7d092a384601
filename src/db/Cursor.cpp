/*
 * Gives Cursor its look-up of columns by name: a linear search that ignores ASCII case, a wrapper
 * that throws when the name is missing, and a variant with a hint for queries opened many times.
 */
#include "db/Connection.h"
#include "text/AsciiCase.h"

namespace casesync::db {

int Cursor::findColumn(std::string_view name) const {
  const auto& cols = columns();
  // When two columns share a name, the first one wins.
  for (std::size_t i = 0; i < cols.size(); ++i) {
    // Column names are UTF-8; ASCII letters compare without case, other bytes exactly.
    if (text::equalsIgnoringAsciiCase(cols[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::size_t Cursor::column(std::string_view name) const {
  int i = findColumn(name);
  if (i < 0) {
    std::string msg = "no column named " + std::string(name) + " in the result";
    throw Error(msg, {ErrorRecord{"42S22", msg, 0}});
  }
  return static_cast<std::size_t>(i);
}

std::size_t Cursor::column(std::string_view name, std::size_t& hint) const {
  // A stale or out-of-range hint costs one full search and is rewritten: hint 3 for a column now
  // at 5 returns 5 and stores 5.
  if (hint < columnCount() && text::equalsIgnoringAsciiCase(columnName(hint), name)) return hint;
  return hint = column(name);
}

}  // namespace casesync::db
