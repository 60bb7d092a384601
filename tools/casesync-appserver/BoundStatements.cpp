/*
 * Builds and runs the server's own statements for each recognised command against the Child and
 * Department tables, binding every value and checking the caller's scope before anything is
 * written. jurisdictionOf and departmentScopeOf give the prefix a unit may touch. The read
 * functions add that prefix as LIKE clauses and return a DataPacket. The two apply functions check
 * every row first and then pass a per-row writer to applyRows, which runs the rows in one
 * transaction and collects row errors. Nothing is kept between calls; each function uses only the
 * connection handed in.
 */
#include "BoundStatements.h"

#include <strings.h>

#include <algorithm>
#include <optional>

#include "RequestError.h"
#include "db/Error.h"
#include "db/RowEditor.h"
#include "db/Transaction.h"

namespace casesync::appserver {

namespace {

// Names as the plug-in's commands spell them.
constexpr const char* kChild = "Child";
constexpr const char* kDepartment = "Department";
// These UTF-8 names pass through sqlName unquoted, because bytes of 0x80 and above count as plain.
constexpr std::string_view kCaseId = "儿童内码";
constexpr std::string_view kCurrentLocation = "现位置";
constexpr std::string_view kFormerLocation = "原位置";
constexpr std::string_view kBaseCode = "基本编码";
constexpr std::string_view kCurrentCode = "现在编码";
constexpr std::string_view kDaysSince = "间隔天数";
constexpr std::size_t kJurisdictionLength = 8;
// Matches the rownum<=100 page of the download query that CommandShapes.cpp recognises.
constexpr std::size_t kPageRows = 100;

[[noreturn]] void forbidden(const std::string& what) { throw RequestError(403, what); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool sameName(std::string_view a, std::string_view b) {
  // strncasecmp folds ASCII case only, so multibyte names must match byte for byte. The size check
  // stops a prefix from counting as a match.
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A name the way a statement needs it: as it stands when it is a plain word,
// otherwise in double quotes.
std::string sqlName(std::string_view name) {
  // A name that is empty or starts with a digit is never plain. For example, 上传时间 stays as it is,
  // while "a b" goes through db::quoteIdentifier.
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (unsigned char c : name)
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c >= 0x80);
  return plain ? std::string(name) : db::quoteIdentifier(name);
}

// "prefix%" for LIKE … ESCAPE '!', the prefix's own wildcards taken literally.
std::string likePrefix(std::string_view prefix) {
  std::string out;
  for (char c : prefix) {
    // For example, the prefix "12_3" becomes "12!_3%", so under ESCAPE '!' the underscore matches
    // only itself.
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += c;
  }
  return out + "%";
}

// " AND (现位置 LIKE ? ESCAPE '!' OR 原位置 LIKE ? ESCAPE '!')" with its two
// values, or nothing for the county.
void appendLocationScope(std::string& sql, std::vector<db::Value>& params, std::string_view prefix) {
  // An empty prefix adds neither the clause nor its two parameters, so the rows are not limited by
  // location.
  if (prefix.empty()) return;
  sql += " AND (" + sqlName(kCurrentLocation) + " LIKE ? ESCAPE '!' OR " + sqlName(kFormerLocation) +
         " LIKE ? ESCAPE '!')";
  // The same pattern is bound twice, once for the current location and once for the former, in
  // placeholder order.
  params.emplace_back(likePrefix(prefix));
  params.emplace_back(likePrefix(prefix));
}

std::string placeholders(std::size_t n) {
  std::string out;
  // For example, n=3 gives "?,?,?".
  for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ",?";
  return out;
}

std::vector<db::Value> textValues(const std::vector<std::string>& texts) {
  std::vector<db::Value> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.emplace_back(t);
  return out;
}

DataPacket readAll(db::Connection& db, const std::string& sql, const std::vector<db::Value>& params) {
  auto cursor = db.query(sql, params);
  return readPacket(*cursor);
}

std::vector<std::string> columnsOf(db::Connection& db, const char* table) {
  // WHERE 1=0 returns the column names without any rows. The table name is one of the constants
  // above.
  auto cursor = db.query("SELECT * FROM " + std::string(table) + " WHERE 1=0");
  std::vector<std::string> names;
  for (const auto& c : cursor->columns()) names.push_back(c.name);
  return names;
}

// The server's own spelling of each client field name; 400 for a name that
// is no column of the table.
std::vector<std::string> serverNames(db::Connection& db, const char* table, const std::vector<std::string>& fields) {
  const std::vector<std::string> columns = columnsOf(db, table);
  std::vector<std::string> out;
  for (const auto& f : fields) {
    const std::string* found = nullptr;
    for (const auto& c : columns)
      if (sameName(c, f)) found = &c;
    // This runs before applyRows, so an unknown field refuses the batch before any row is written.
    if (!found) throw RequestError(400, "malformed request: " + std::string(table) + " has no column \"" + f + "\"");
    out.push_back(*found);
  }
  return out;
}

std::optional<std::size_t> fieldIndex(const std::vector<std::string>& fields, std::string_view name) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (sameName(fields[i], name)) return i;
  return std::nullopt;
}

// The status rows a unit may see: its own department code and the codes
// below it. The server's own row for the unit says what its code is; a unit
// the server has no row for yet has its unit code.
std::string departmentScopeOf(db::Connection& db, const Caller& caller) {
  if (caller.countyWide()) return {};
  auto cursor = db.query("SELECT " + sqlName(kCurrentCode) + " FROM " + kDepartment + " WHERE " + sqlName(kBaseCode) +
                             "=?",
                         {db::Value(caller.unit)});
  std::string code = caller.unit;
  // With no row, or a NULL code, the unit's own code stays as the scope.
  if (cursor->next() && !cursor->isNull(std::size_t{0})) {
    std::string stored = cursor->text(std::size_t{0});
    // Trailing blanks are trimmed, so "3201  " becomes "3201". An all-blank value gives npos,
    // which wraps to 0 when one is added, so the string is cleared and the unit code is kept.
    stored.erase(stored.find_last_not_of(' ') + 1);
    if (!stored.empty()) code = stored;
  }
  return code;
}

// Runs the rows one statement each; a refused row is a row error. One
// transaction per apply: a disk sync per apply instead of per row, and no
// other unit sees half of a batch's rows. A row the database refuses undoes
// only its own statement, so the other rows still commit; a server or
// database that dies half-way commits nothing, and the client's verification
// then finds none of the batch, which stays pending.
template <class Write>
ApplyOutcome applyRows(db::Connection& db, std::size_t count, std::int64_t maxErrors, Write write) {
  ApplyOutcome out;
  std::optional<db::Transaction> transaction;
  // A transaction is opened, and later committed, only when there is at least one row.
  if (count > 0) transaction.emplace(db);
  for (std::size_t i = 0; i < count; ++i) {
    std::string error;
    try {
      // A false return means the statement matched no row; updateDepartmentDays uses it for a row
      // changed since it was read.
      if (write(i)) ++out.written;
      else error = "the row was changed or deleted since it was read";
    } catch (const db::Error& e) {
      error = e.what();
    }
    if (error.empty()) continue;
    ++out.errorCount;
    out.errors.push_back({i, error});
    // With maxErrors -1 the loop never stops early. With 2, it stops at the third error, and later
    // rows are neither written nor reported.
    if (maxErrors >= 0 && out.errorCount > maxErrors) break;
  }
  if (transaction) transaction->commit();
  return out;
}

}  // namespace

std::string jurisdictionOf(const Caller& caller) {
  // A code shorter than 8 characters is its own jurisdiction. For example, "320102030405" gives
  // "32010203". An empty result means every scope check here lets the call through.
  return caller.unit.substr(0, std::min(caller.unit.size(), kJurisdictionLength));
}

void checkDownloadScope(const Caller& caller, const DownloadPage& page) {
  // The page may ask for a narrower prefix than the jurisdiction but not a wider one. With
  // "32010203", "3201020301" passes and "320102" is refused.
  if (!startsWith(page.locationPrefix, jurisdictionOf(caller)))
    forbidden("unit " + caller.unit + " may read only the cases of its own jurisdiction");
}

void checkDepartmentBlockScope(const Caller& caller, const DepartmentBlock& block) {
  if (!caller.countyWide() && block.unitCode != caller.unit)
    forbidden("unit " + caller.unit + " may write only its own department row");
}

DataPacket readDownloadPage(db::Connection& db, const Caller& caller, const DownloadPage& page) {
  // Repeated here so that a direct call is held to the same scope.
  checkDownloadScope(caller, page);
  std::string sql = "SELECT * FROM " + std::string(kChild) + " WHERE 1=1";
  std::vector<db::Value> params;
  appendLocationScope(sql, params, page.locationPrefix);
  // Keyset paging: rows uploaded after `after`, and past lastId when it is given, ordered by case
  // id, so each page continues where the last one ended.
  sql += " AND " + sqlName("上传时间") + ">?";
  params.emplace_back(page.after);
  if (page.lastId) {
    sql += " AND " + sqlName(kCaseId) + ">?";
    params.emplace_back(*page.lastId);
  }
  sql += " ORDER BY " + sqlName(kCaseId) + " LIMIT " + std::to_string(kPageRows);
  return readAll(db, sql, params);
}

DataPacket readChildFields(db::Connection& db) {
  auto cursor = db.query("SELECT * FROM " + std::string(kChild) + " WHERE 1=0");
  // Without rows, the packet carries only Child's field list.
  return readPacket(*cursor, /*fetchRows=*/false);
}

DataPacket readVerification(db::Connection& db, const Caller& caller, const BatchVerification& v) {
  std::string sql = "SELECT " + sqlName(kCaseId) + " FROM " + kChild + " WHERE " + sqlName("上传时间") + "=? AND " +
                    sqlName(kCaseId) + " IN (" + placeholders(v.ids.size()) + ")";
  std::vector<db::Value> params{db::Value(v.uploadTime)};
  for (auto& id : textValues(v.ids)) params.push_back(std::move(id));
  // Only plug-ins that name their unit send this; older ones are matched without it.
  if (v.currentLocation) {
    sql += " AND " + sqlName(kCurrentLocation) + "=?";
    params.emplace_back(*v.currentLocation);
  }
  // The jurisdiction is always appended, so a unit verifies only cases it could read.
  appendLocationScope(sql, params, jurisdictionOf(caller));
  return readAll(db, sql, params);
}

std::int64_t deleteBatch(db::Connection& db, const Caller& caller, const BatchDelete& d) {
  const std::string in = sqlName(kCaseId) + " IN (" + placeholders(d.ids.size()) + ")";
  const std::string scope = jurisdictionOf(caller);
  if (!scope.empty()) {
    // A listed case that lies wholly in another unit's jurisdiction refuses
    // the whole batch: nothing of it is deleted.
    std::string sql = "SELECT COUNT(*) FROM " + std::string(kChild) + " WHERE " + in + " AND NOT (COALESCE(" +
                      sqlName(kCurrentLocation) + ",'') LIKE ? ESCAPE '!' OR COALESCE(" + sqlName(kFormerLocation) +
                      ",'') LIKE ? ESCAPE '!')";
    std::vector<db::Value> params = textValues(d.ids);
    params.emplace_back(likePrefix(scope));
    params.emplace_back(likePrefix(scope));
    auto cursor = db.query(sql, params);
    if (cursor->next() && cursor->integer(std::size_t{0}) > 0)
      forbidden("unit " + caller.unit + " may delete only cases of its own jurisdiction");
  }
  // Returns the number of rows deleted, which drops when a listed id is absent.
  return db.execute("DELETE FROM " + std::string(kChild) + " WHERE " + in, textValues(d.ids));
}

std::int64_t writeDepartmentRow(db::Connection& db, const Caller& caller, const DepartmentBlock& block) {
  checkDepartmentBlockScope(caller, block);
  auto cursor = db.query("SELECT COUNT(*) FROM " + std::string(kDepartment) + " WHERE " + sqlName(kBaseCode) + "=?",
                         {db::Value(block.unitCode)});
  const bool exists = cursor->next() && cursor->integer(std::size_t{0}) > 0;
  cursor.reset();
  if (exists)
    return db.execute("UPDATE " + std::string(kDepartment) + " SET " + sqlName("传输情况") + "=?," + sqlName("状态") +
                          "='F' WHERE " + sqlName(kBaseCode) + "=?",
                      {db::Value(block.transfer), db::Value(block.unitCode)});
  // A new row gets the unit code as both its base and current code, as in the plug-in's block.
  return db.execute("INSERT INTO " + std::string(kDepartment) + "(" + sqlName(kBaseCode) + "," +
                        sqlName(kCurrentCode) + "," + sqlName("传输情况") + "," + sqlName("状态") + ") VALUES (?,?,?,'F')",
                    {db::Value(block.unitCode), db::Value(block.unitCode), db::Value(block.transfer)});
}

DataPacket readDepartmentList(db::Connection& db, const Caller& caller, const DepartmentList& list) {
  const std::string scope = departmentScopeOf(db, caller);
  // For example, a scope of "3201" allows the prefix "320105" but refuses "32".
  if (!startsWith(list.codePrefix, scope))
    forbidden("unit " + caller.unit + " may list only itself and the units below it");
  std::string sql = "SELECT * FROM " + std::string(kDepartment) + " WHERE " + sqlName(kCurrentCode) +
                    " LIKE ? ESCAPE '!'";
  // prefixOfPattern has already refused % and _ in the prefix, but likePrefix still escapes them
  // and '!'.
  std::vector<db::Value> params{db::Value(likePrefix(list.codePrefix))};
  if (list.state) {
    sql += " AND " + sqlName("状态") + "=?";
    params.emplace_back(*list.state);
  }
  if (list.minDays) {
    sql += " AND " + sqlName(kDaysSince) + ">=?";
    params.emplace_back(*list.minDays);
  }
  sql += " ORDER BY " + sqlName(kCurrentCode);
  return readAll(db, sql, params);
}

ApplyOutcome insertCases(db::Connection& db, const Caller& caller, const std::vector<std::string>& fields,
                         const std::vector<std::vector<db::Value>>& rows, std::int64_t maxErrors) {
  const std::string scope = jurisdictionOf(caller);
  if (!scope.empty()) {
    // The field is looked up without ASCII case. A unit that is not county-wide must send it, or
    // the call is refused.
    const auto at = fieldIndex(fields, kCurrentLocation);
    if (!at) forbidden("unit " + caller.unit + " must send the cases' current location");
    for (const auto& row : rows)
      if (row[*at].isNull() || !startsWith(row[*at].toText(), scope))
        forbidden("unit " + caller.unit + " may send only cases located in its own jurisdiction");
  }
  // An empty batch returns zero counts without reading Child's columns.
  if (rows.empty()) return {};
  const std::vector<std::string> names = serverNames(db, kChild, fields);
  std::string columns;
  // Columns follow the client's field order, so each row's values bind in that order.
  for (const auto& n : names) columns += (columns.empty() ? "" : ",") + sqlName(n);
  const std::string sql = "INSERT INTO " + std::string(kChild) + "(" + columns + ") VALUES (" +
                          placeholders(names.size()) + ")";
  return applyRows(db, rows.size(), maxErrors, [&](std::size_t i) {
    // A row the database refuses throws db::Error instead of returning false.
    db.execute(sql, rows[i]);
    return true;
  });
}

ApplyOutcome updateDepartmentDays(db::Connection& db, const Caller& caller, const DepartmentList& list,
                                  const std::vector<std::string>& fields, const std::vector<RowChange>& rows,
                                  std::int64_t maxErrors) {
  const auto days = fieldIndex(fields, kDaysSince);
  const auto code = fieldIndex(fields, kCurrentCode);
  // Both fields must be present, even for an empty batch.
  if (!days || !code) forbidden("the status list sends back 现在编码 and 间隔天数");
  const std::string scope = departmentScopeOf(db, caller);
  if (!startsWith(list.codePrefix, scope))
    forbidden("unit " + caller.unit + " may change only itself and the units below it");
  for (const auto& r : rows) {
    // A difference in any other field refuses the whole batch.
    for (std::size_t k = 0; k < fields.size(); ++k)
      if (k != *days && !(r.current[k] == r.original[k]))
        forbidden("the status list changes only 间隔天数, not " + fields[k]);
    // The list prefix was checked against the scope above, so every changed row stays within the
    // caller's units.
    if (!startsWith(r.original[*code].toText(), list.codePrefix))
      forbidden("a changed row lies outside the list that was opened");
  }
  if (rows.empty()) return {};
  const std::vector<std::string> names = serverNames(db, kDepartment, fields);
  return applyRows(db, rows.size(), maxErrors, [&](std::size_t i) {
    const RowChange& c = rows[i];
    // An unchanged day count is counted as written without running a statement.
    if (c.current[*days] == c.original[*days]) return true;
    std::string sql = "UPDATE " + std::string(kDepartment) + " SET " + sqlName(names[*days]) + "=? WHERE ";
    std::vector<db::Value> params{c.current[*days]};
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k > 0) sql += " AND ";
      sql += sqlName(names[k]);
      // A NULL original is matched with IS NULL, because =? never matches NULL.
      if (c.original[k].isNull()) {
        sql += " IS NULL";
      } else {
        sql += "=?";
        params.push_back(c.original[k]);
      }
    }
    // If another call changed any column of the row meanwhile, the WHERE matches nothing and the
    // row is reported as changed or deleted.
    return db.execute(sql, params) > 0;
  });
}

}  // namespace casesync::appserver
