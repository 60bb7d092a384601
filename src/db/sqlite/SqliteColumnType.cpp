/*
 * Maps a SQLite column to a ColumnType, either from the type text the table declares or from the
 * storage class of a value. The declared text is cut at its first parenthesis, trimmed, lowered to
 * ASCII and tested against fixed names in a set order, so the first match wins: for example,
 * "POINT" contains "int" and comes out Integer, and "varchar" matches nothing and comes out Text.
 */
#include "db/sqlite/SqliteColumnType.h"

#include <sqlite3.h>

#include <string>

#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::db::sqlite {

ColumnType columnTypeFromDeclared(std::string_view declared) {
  // The base name in lower case: "NVARCHAR(20)" -> "nvarchar", "unsigned big int" stays whole.
  // Every column of every result comes through here, so a short name is
  // lowered on the stack.
  const std::string_view base = text::trimmed(declared.substr(0, declared.find('(')));
  char lowered[32];
  std::string longName;
  std::string_view t;
  // Names of up to 32 bytes are lowered into the stack buffer; only longer ones build a string.
  if (base.size() <= sizeof lowered) {
    for (std::size_t i = 0; i < base.size(); ++i) {
      const char c = base[i];
      lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    t = std::string_view(lowered, base.size());
  } else {
    longName = text::toLowerAscii(base);
    t = longName;
  }
  if (t.empty()) return ColumnType::Unknown;

  if (t == "bit" || t == "bool" || t == "boolean") return ColumnType::Boolean;
  if (t.starts_with("date") || t == "smalldatetime" || t == "timestamp") return ColumnType::DateTime;
  // A substring test, so "bigint", "smallint" and "unsigned big int" all match; the date test runs
  // first.
  if (t.find("int") != std::string_view::npos) return ColumnType::Integer;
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
