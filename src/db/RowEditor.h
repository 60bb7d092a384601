// Row editing: the "append … post" and "edit … post" of a dataset, done as
// one INSERT or UPDATE with bound parameters. Identifiers are quoted as the
// connection's database wants them; values never enter the statement text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"

namespace casesync::db {

// INSERT INTO table VALUES(?,…): one value per column, in the table's column order.
void insertRow(Connection& connection, std::string_view table, const std::vector<Value>& values);

// INSERT INTO table(col,…) VALUES(?,…).
void insertRow(Connection& connection, std::string_view table, const std::vector<std::string>& columns,
               const std::vector<Value>& values);

// UPDATE table SET col=?,… WHERE key=? AND …; returns the affected row count.
std::int64_t updateRow(Connection& connection, std::string_view table, const std::vector<std::string>& keyColumns,
                       const std::vector<Value>& keyValues, const std::vector<std::string>& columns,
                       const std::vector<Value>& values);

// The identifier in double quotes, inner double quotes doubled.
std::string quoteIdentifier(std::string_view name);
// The identifier as the connection's database reads it whatever its settings:
// in brackets on SQL Server (double quotes there depend on QUOTED_IDENTIFIER),
// inner ] doubled; in double quotes elsewhere.
std::string quoteIdentifier(const Connection& connection, std::string_view name);

}  // namespace casesync::db
