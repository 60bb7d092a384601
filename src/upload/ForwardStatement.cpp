/*
 * Builds the statement that a server level receives for each case. ForwardLayout records each
 * column's name, kind and type in cursor order and finds the id column, and readForwardCase reads
 * one row into optional texts plus the selection flag. forwardStatement turns both into one IF
 * COUNT … UPDATE … ELSE INSERT batch. The layout must come from the same cursor as the case, since
 * values are matched to columns by position.
 */
#include "upload/ForwardStatement.h"

#include <cctype>

#include "db/ValueText.h"
#include "localdb/SqlLiteral.h"
#include "localdb/Tables.h"
#include "localdb/ValueLiteral.h"
#include "text/AsciiCase.h"
#include "upload/CaseRecord.h"

namespace casesync::upload {

namespace {

using localdb::SqlLiteralBody;

ForwardColumnKind kindOf(const db::ColumnInfo& column) {
  // The selection column is matched by name first, whatever its type, so it never gets the bare or
  // text handling.
  if (text::equalsIgnoringAsciiCase(column.name, localdb::child::Selected)) return ForwardColumnKind::Selection;
  switch (column.type) {
    case db::ColumnType::Integer:
    case db::ColumnType::Real:
    case db::ColumnType::Boolean: return ForwardColumnKind::Bare;
    default: return ForwardColumnKind::Text;
  }
}

// A decimal number as SQL reads it bare: sign, digits, point, exponent.
bool isNumber(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits are needed on at least one side of the point: "1.", ".5" and "-3e+2" pass, while ".",
  // "e5" and "1e" fail.
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// 选择 arrives as a boolean, a number or a text depending on the backend and
// the host's column type; anything unreadable counts as not selected.
bool truthOf(const db::Cursor& cursor, std::size_t column) {
  if (cursor.isNull(column)) return false;
  try {
    return db::booleanFromText(cursor.text(column));
  } catch (const db::Error&) {
    return false;
  }
}

}  // namespace

ForwardLayout::ForwardLayout(const std::vector<db::ColumnInfo>& columns) {
  bool haveId = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    names_.push_back(columns[i].name);
    kinds_.push_back(kindOf(columns[i]));
    types_.push_back(columns[i].type);
    // Only the first column whose name matches the id name, ignoring ASCII case, becomes the id.
    if (!haveId && text::equalsIgnoringAsciiCase(columns[i].name, localdb::child::Id)) {
      id_ = i;
      haveId = true;
    }
  }
  if (!haveId) {
    const std::string msg = "the local Child table has no column " + std::string(localdb::child::Id);
    // It is thrown as a db::Error carrying SQLSTATE 42S22, the standard class for a missing
    // column, so callers handle it like other database failures.
    throw db::Error(msg, {db::ErrorRecord{"42S22", msg, 0}});
  }
}

ForwardCase readForwardCase(const db::Cursor& cursor, const ForwardLayout& layout) {
  ForwardCase record;
  record.values.reserve(layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (cursor.isNull(i))
      record.values.emplace_back();
    else
      record.values.emplace_back(cursor.text(i));
    // The raw text is kept as well, but for the selection column forwardStatement writes only this
    // flag.
    if (layout.kind(i) == ForwardColumnKind::Selection) record.selected = truthOf(cursor, i);
  }
  return record;
}

std::string forwardStatement(const ForwardLayout& layout, const ForwardCase& record) {
  std::string setList, valuesList;
  setList.reserve(4096);  // one case's columns: growing step by step costs more than building it
  valuesList.reserve(2048);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const std::optional<std::string>& value = record.values[i];
    const std::string& name = layout.name(i);
    if (layout.kind(i) == ForwardColumnKind::Selection) {
      setList.append(name).append(record.selected ? " = '1'," : " = '0',");
      valuesList.append(record.selected ? "'1'," : "'0',");
      continue;
    }
    const std::string_view plain = value ? trimmed(*value) : std::string_view();
    const std::string body = SqlLiteralBody(plain);
    // A null or blank value would overwrite what the server holds with nothing.
    if (!plain.empty()) {
      if (layout.kind(i) == ForwardColumnKind::Bare)
        setList.append(name).append("= ").append(isNumber(plain) ? body : "'" + body + "'").append(",");
      else if (i != layout.id())
        setList.append(name).append(" = '").append(body).append("',");
    }
    // The VALUES list takes every column, null or blank, because the INSERT names no columns and
    // relies on the server's column order matching the local one.
    localdb::appendValueLiteral(valuesList, layout.type(i), !value, plain);
    valuesList += ',';
  }
  if (!setList.empty()) setList.pop_back();        // the last ","
  if (!valuesList.empty()) valuesList.pop_back();  // the last ","

  const std::string id = SqlLiteralBody(record.values[layout.id()].value_or(std::string()));
  std::string sql;
  sql.reserve(setList.size() + valuesList.size() + 2 * id.size() + 160);
  // The result has the shape IF (SELECT COUNT(*) FROM Child WHERE 儿童内码 = 'K')>0 BEGIN UPDATE …
  // WHERE 儿童内码 = 'K' END ELSE BEGIN INSERT INTO Child VALUES(…) END, one batch per case.
  sql.append("IF (SELECT COUNT(*) FROM Child WHERE 儿童内码 = '").append(id).append("')>0 ");
  sql.append(" BEGIN ").append("   UPDATE Child SET ").append(setList);
  sql.append(" WHERE 儿童内码 = '").append(id).append("'");
  sql.append(" END ELSE  BEGIN").append("   INSERT INTO Child VALUES(").append(valuesList).append(") ").append(" END");
  return sql;
}

}  // namespace casesync::upload
