#include "localdb/ValueLiteral.h"

#include "localdb/SqlLiteral.h"

namespace casesync::localdb {

namespace {

bool isBlank(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

bool isTypedColumn(db::ColumnType type) { return type != db::ColumnType::Text && type != db::ColumnType::Unknown; }

std::string ValueLiteral(db::ColumnType type, bool isNull, std::string_view text) {
  if (isTypedColumn(type) && (isNull || isBlank(text))) return "NULL";
  return SqlLiteral(text);
}

}  // namespace casesync::localdb
