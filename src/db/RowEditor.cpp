/*
 * Builds INSERT and UPDATE statements from table and column names and runs them through
 * Connection::execute with every value bound as a ? parameter. Every name passes through
 * quoteIdentifier, which chooses brackets when dbmsName contains "SQL Server" and double quotes
 * otherwise. Mismatched or empty argument lists are refused with db::Error before any SQL is
 * built.
 */
#include "db/RowEditor.h"

#include <string>

namespace casesync::db {

namespace {

// Throws a db::Error whose single record carries the given SQLSTATE, the message as its
// description, and native code 0.
[[noreturn]] void invalid(std::string sqlState, const std::string& message) {
  throw Error(message, {ErrorRecord{std::move(sqlState), message, 0}});
}

// Comma-separated question marks, one per value: n=3 gives "?,?,?", and n=0 gives an empty string.
std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ",?" : "?";
  return out;
}

}  // namespace

std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    // Doubling each embedded quote keeps the name a single identifier: a"b becomes "a""b".
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string quoteIdentifier(const Connection& connection, std::string_view name) {
  if (connection.dbmsName().find("SQL Server") == std::string::npos) return quoteIdentifier(name);
  std::string out = "[";
  for (char c : name) {
    out += c;
    // Inside brackets only ] needs doubling: a]b becomes [a]]b].
    if (c == ']') out += ']';
  }
  return out + "]";
}

void insertRow(Connection& connection, std::string_view table, const std::vector<Value>& values) {
  if (values.empty()) invalid("21S01", "a row to insert needs at least one value");
  connection.execute("INSERT INTO " + quoteIdentifier(connection, table) + " VALUES(" + placeholders(values.size()) + ")",
                     values);
}

void insertRow(Connection& connection, std::string_view table, const std::vector<std::string>& columns,
               const std::vector<Value>& values) {
  // Mismatched or empty lists are refused with 21S01 before any statement reaches the connection.
  if (columns.size() != values.size() || columns.empty())
    invalid("21S01", "insert into " + std::string(table) + ": " + std::to_string(columns.size()) + " columns but " +
                         std::to_string(values.size()) + " values");
  std::string names;
  for (const std::string& c : columns) names += (names.empty() ? "" : ",") + quoteIdentifier(connection, c);
  connection.execute("INSERT INTO " + quoteIdentifier(connection, table) + "(" + names + ") VALUES(" +
                         placeholders(values.size()) + ")",
                     values);
}

std::int64_t updateRow(Connection& connection, std::string_view table, const std::vector<std::string>& keyColumns,
                       const std::vector<Value>& keyValues, const std::vector<std::string>& columns,
                       const std::vector<Value>& values) {
  // Without a key the UPDATE would rewrite every row of the table.
  if (keyColumns.empty() || keyColumns.size() != keyValues.size())
    invalid("HY000", "update of " + std::string(table) + " needs one value per key column, and at least one key");
  if (columns.empty() || columns.size() != values.size())
    invalid("21S01", "update of " + std::string(table) + ": " + std::to_string(columns.size()) + " columns but " +
                         std::to_string(values.size()) + " values");
  std::string sql = "UPDATE " + quoteIdentifier(connection, table) + " SET ";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? "," : "") + quoteIdentifier(connection, columns[i]) + "=?";
  sql += " WHERE ";
  for (std::size_t i = 0; i < keyColumns.size(); ++i)
    sql += (i ? " AND " : "") + quoteIdentifier(connection, keyColumns[i]) + "=?";
  // The SET placeholders come before the WHERE ones in the text, so the bound list is values
  // followed by keyValues: columns a,b with key id bind (a, b, id).
  std::vector<Value> params = values;
  params.insert(params.end(), keyValues.begin(), keyValues.end());
  return connection.execute(sql, params);
}

}  // namespace casesync::db
