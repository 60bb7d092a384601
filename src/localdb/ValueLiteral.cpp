/*
 * Turns one column value into the bare word NULL or an apostrophe-quoted literal; ValueLiteral
 * wraps the appending form.
 */
#include "localdb/ValueLiteral.h"

#include "localdb/SqlLiteral.h"

namespace casesync::localdb {

namespace {

// Every byte at or below a space counts as blank, so "" and " \t" do, while any UTF-8 byte above
// 0x7F never does.
bool isBlank(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

bool isTypedColumn(db::ColumnType type) { return type != db::ColumnType::Text && type != db::ColumnType::Unknown; }

void appendValueLiteral(std::string& out, db::ColumnType type, bool isNull, std::string_view text) {
  if (isTypedColumn(type) && (isNull || isBlank(text)))
    out += "NULL";
  else
    appendSqlLiteral(out, text);
}

std::string ValueLiteral(db::ColumnType type, bool isNull, std::string_view text) {
  std::string out;
  appendValueLiteral(out, type, isNull, text);
  return out;
}

}  // namespace casesync::localdb
