#include "db/sqlite/SqliteColumnType.h"

#include <sqlite3.h>

#include <string>

#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::db::sqlite {

ColumnType columnTypeFromDeclared(std::string_view declared) {
  // The base name in lower case: "NVARCHAR(20)" -> "nvarchar", "unsigned big int" stays whole.
  const std::string t = text::toLowerAscii(text::trimmed(declared.substr(0, declared.find('('))));
  if (t.empty()) return ColumnType::Unknown;

  if (t == "bit" || t == "bool" || t == "boolean") return ColumnType::Boolean;
  if (t.rfind("date", 0) == 0 || t == "smalldatetime" || t == "timestamp") return ColumnType::DateTime;
  if (t.find("int") != std::string::npos) return ColumnType::Integer;
  if (t == "real" || t == "float" || t == "double" || t == "double precision" || t == "numeric" ||
      t == "decimal" || t == "money" || t == "smallmoney")
    return ColumnType::Real;
  if (t == "blob" || t == "binary" || t == "varbinary" || t == "image") return ColumnType::Blob;
  return ColumnType::Text;
}

ColumnType columnTypeFromStorage(int storageClass) {
  switch (storageClass) {
    case SQLITE_INTEGER:
      return ColumnType::Integer;
    case SQLITE_FLOAT:
      return ColumnType::Real;
    case SQLITE_TEXT:
      return ColumnType::Text;
    case SQLITE_BLOB:
      return ColumnType::Blob;
    default:
      return ColumnType::Unknown;
  }
}

}  // namespace casesync::db::sqlite
