/*
 * Answers the JSON calls a client makes to the application server, choosing a handler from the
 * request path: connect checks the server name, remote methods read the clock or run SQL, and
 * providers open, apply or execute commands. Every path that touches the database holds mutex_ for
 * the whole call, so one call's statements never interleave with another's. Apply reads and checks
 * the whole request before its first write, then runs all its rows inside one transaction. Each
 * command passes through query or run, which keep it as given or rewrite it for the engine found
 * at construction.
 */
#include "AppServerService.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "OracleRewrite.h"
#include "SqlTokens.h"
#include "appserver/DataPacket.h"
#include "appserver/Wire.h"
#include "db/Transaction.h"
#include "text/DateTimeText.h"

namespace casesync::appserver {

using nlohmann::json;

// A provider's name and which apply and execute operations it accepts; the table of known
// providers lives in provider().
struct AppServerService::Provider {
  std::string_view name;
  bool takesInserted;
  bool takesModified;
  bool executes;
};

namespace {

// Every shape error in a request becomes HTTP 400 with the given reason.
[[noreturn]] void malformed(const std::string& what) { throw RequestError(400, "malformed request: " + what); }

// Accepts only a string that holds some character other than space, tab, CR or LF, so "  " is
// refused as empty. The reference returned points into request.
const std::string& textMember(const json& request, const char* name) {
  auto it = request.find(name);
  if (it == request.end() || !it->is_string()) malformed(std::string("\"") + name + "\" must be a text");
  const std::string& s = it->get_ref<const std::string&>();
  if (s.find_first_not_of(" \t\r\n") == std::string::npos) malformed(std::string("\"") + name + "\" is empty");
  return s;
}

// A missing list is read as an empty one, so a request may leave out "inserted" or "modified"; a
// member that is present but not an array is refused.
const json& arrayMember(const json& request, const char* name) {
  static const json empty = json::array();
  auto it = request.find(name);
  if (it == request.end()) return empty;
  if (!it->is_array()) malformed(std::string("\"") + name + "\" must be a list");
  return *it;
}

// Each row must have exactly one value per field name, so "inserted" and "modified" rows line up
// with "fields" by position.
std::vector<db::Value> valueRow(const json& row, std::size_t width, const std::string& where) {
  if (!row.is_array() || row.size() != width)
    malformed(where + " must be a list of " + std::to_string(width) + " values");
  std::vector<db::Value> out;
  out.reserve(width);
  for (const auto& v : row) out.push_back(valueFromJson(v));
  return out;
}

// The one table a provider's command reads ("SELECT … FROM Child WHERE …"),
// which is where its rows are written back.
std::string tableOf(std::string_view command) {
  // Walks the tokens after SELECT and tracks parenthesis depth, so a FROM inside a subquery is
  // skipped. The first top-level FROM must be followed by one name and then nothing, or WHERE,
  // ORDER, GROUP or ";". "SELECT * FROM Child WHERE …" gives Child, while "FROM a, b" or a join is
  // refused with 422.
  auto t = tokenizeSql(command);
  auto refuse = [&]() -> RequestError {
    return RequestError(422, "cannot tell which single table the command \"" + std::string(command) + "\" reads");
  };
  if (t.empty() || !isKeyword(command, t[0], "SELECT")) throw refuse();
  int depth = 0;
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (isSymbol(command, t[i], "(")) ++depth;
    else if (isSymbol(command, t[i], ")")) --depth;
    else if (depth == 0 && isKeyword(command, t[i], "FROM")) {
      if (i + 1 >= t.size()) throw refuse();
      const Token& name = t[i + 1];
      if (i + 2 < t.size()) {
        const Token& after = t[i + 2];
        bool clause = isKeyword(command, after, "WHERE") || isKeyword(command, after, "ORDER") ||
                      isKeyword(command, after, "GROUP") || isSymbol(command, after, ";");
        if (!clause) throw refuse();
      }
      std::string_view text = tokenText(command, name);
      if (name.kind == TokenKind::Word) return std::string(text);
      if (name.kind == TokenKind::QuotedName && text.size() >= 2) {
        std::string out;
        // Drops the outer quotes and turns each doubled quote into one, so "\"Ch\"\"ild\"" gives
        // Ch"ild.
        for (std::size_t k = 1; k + 1 < text.size(); ++k) {
          out += text[k];
          if (text[k] == '"') ++k;
        }
        return out;
      }
      throw refuse();
    }
  }
  throw refuse();
}

}  // namespace

// The engine is looked up once here; query, run and sqlName all rely on it.
AppServerService::AppServerService(db::Connection& db, std::string serverName, const text::Clock& clock)
    : db_(db), serverName_(std::move(serverName)), clock_(clock), engine_(engineOf(db)) {}

// The JSON body is checked before routing, so even an unknown path with a non-object body gets 400
// rather than 404.
json AppServerService::handle(std::string_view path, const json& request) {
  if (!request.is_object()) malformed("the body must be a JSON object");
  if (path == wire::Connect) return connect(request);
  if (path.substr(0, wire::MethodPrefix.size()) == wire::MethodPrefix)
    return method(path.substr(wire::MethodPrefix.size()), request);
  if (path.substr(0, wire::ProviderPrefix.size()) == wire::ProviderPrefix)
    return provider(path.substr(wire::ProviderPrefix.size()), request);
  throw RequestError(404, "no such call: " + std::string(path));
}

// Does not touch the database and takes no lock.
json AppServerService::connect(const json& request) const {
  const std::string& name = textMember(request, "server");
  if (name != serverName_) throw RequestError(404, "no application server is registered as \"" + name + "\"");
  return {{"server", serverName_}};
}

json AppServerService::method(std::string_view name, const json& request) {
  if (name == wire::GetServerDateTime)
    return {{"value", text::formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", clock_.now())}};
  if (name == wire::GetChildData) {
    const std::string& command = textMember(request, "command");
    std::lock_guard lock(mutex_);
    auto cursor = query(command);
    DataPacket packet = readPacket(*cursor);
    // The cursor is released while the lock is still held, before the packet is turned into JSON.
    cursor.reset();
    auto count = static_cast<std::int64_t>(packet.rows.size());
    return {{"packet", packetToJson(packet)}, {"count", count}};
  }
  if (name == wire::pExeSql) {
    const std::string& command = textMember(request, "command");
    std::lock_guard lock(mutex_);
    return {{"rowsAffected", run(command)}};
  }
  throw RequestError(404, "no remote method named " + std::string(name));
}

json AppServerService::provider(std::string_view rest, const json& request) {
  // OraAddProvider receives new cases and runs commands; OraPrdTranMain edits
  // the transfer status rows in place. Each refuses what it is not for.
  static constexpr Provider kProviders[] = {
      {wire::OraAddProvider, /*takesInserted=*/true, /*takesModified=*/false, /*executes=*/true},
      {wire::OraPrdTranMain, /*takesInserted=*/false, /*takesModified=*/true, /*executes=*/false},
  };
  // Splits "name/operation" at the first slash. With no slash the operation is empty and cannot
  // match Open or Execute.
  auto slash = rest.find('/');
  std::string_view name = rest.substr(0, slash);
  std::string_view operation = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  const Provider* p = nullptr;
  for (const auto& candidate : kProviders)
    if (candidate.name == name) p = &candidate;
  if (!p) throw RequestError(404, "no provider named " + std::string(name));

  if (operation == wire::Open) {
    const std::string& command = textMember(request, "command");
    auto fetch = request.find("fetchRows");
    if (fetch != request.end() && !fetch->is_boolean()) malformed("\"fetchRows\" must be true or false");
    // fetchRows defaults to true. Only an explicit false is passed on to readPacket.
    bool fetchRows = fetch == request.end() || fetch->get<bool>();
    std::lock_guard lock(mutex_);
    auto cursor = query(command);
    DataPacket packet = readPacket(*cursor, fetchRows);
    cursor.reset();
    return {{"packet", packetToJson(packet)}};
  }
  if (operation == wire::Apply) return apply(*p, request);
  if (operation == wire::Execute) {
    if (!p->executes) throw RequestError(405, std::string(p->name) + " does not execute commands");
    const std::string& command = textMember(request, "command");
    std::lock_guard lock(mutex_);
    return {{"rowsAffected", run(command)}};
  }
  throw RequestError(404, "provider " + std::string(name) + " has no operation \"" + std::string(operation) + "\"");
}

// A maxErrors of -1 means no limit, and 0 stops at the first failure. Anything missing,
// non-integer or below -1 is refused before any write.
json AppServerService::apply(const Provider& p, const json& request) {
  // Everything is read and checked before the first write.
  const std::string table = tableOf(textMember(request, "command"));
  auto maxIt = request.find("maxErrors");
  if (maxIt == request.end() || !maxIt->is_number_integer() || maxIt->get<std::int64_t>() < -1)
    malformed("\"maxErrors\" must be a whole number, -1 or more");
  const std::int64_t maxErrors = maxIt->get<std::int64_t>();

  std::vector<std::string> fields;
  for (const auto& f : arrayMember(request, "fields")) {
    if (!f.is_string() || f.get_ref<const std::string&>().empty()) malformed("every field name must be a text");
    fields.push_back(f.get<std::string>());
  }
  std::vector<std::vector<db::Value>> inserted;
  for (const auto& row : arrayMember(request, "inserted"))
    inserted.push_back(valueRow(row, fields.size(), "an inserted row"));
  struct Change {
    std::vector<db::Value> original, current;
  };
  std::vector<Change> modified;
  for (const auto& m : arrayMember(request, "modified")) {
    if (!m.is_object() || !m.contains("original") || !m.contains("current"))
      malformed("a modified row needs \"original\" and \"current\"");
    modified.push_back({valueRow(m["original"], fields.size(), "\"original\""),
                        valueRow(m["current"], fields.size(), "\"current\"")});
  }
  if ((!inserted.empty() || !modified.empty()) && fields.empty()) malformed("rows were sent without \"fields\"");
  if (!inserted.empty() && !p.takesInserted)
    throw RequestError(405, std::string(p.name) + " does not take appended rows");
  if (!modified.empty() && !p.takesModified)
    throw RequestError(405, std::string(p.name) + " does not take edited rows");

  std::int64_t errorCount = 0;
  json errors = json::array();
  // Returns true once failures exceed maxErrors; with maxErrors 2, the third failure stops both
  // loops. Inserted rows are reported by their index, and edited rows by inserted.size() plus
  // their own index.
  auto rowFailed = [&](std::size_t row, const std::string& message) {
    ++errorCount;
    errors.push_back({{"row", row}, {"message", message}});
    return maxErrors >= 0 && errorCount > maxErrors;
  };

  std::lock_guard lock(mutex_);
  // One transaction per apply: a disk sync per apply instead of per row, and
  // no other unit sees half of a batch's rows. A row the database refuses
  // undoes only its own statement, so the other rows still commit; a server
  // or database that dies half-way commits nothing, and the client's
  // verification then finds none of the batch, which stays pending.
  std::optional<db::Transaction> transaction;
  // A request with no rows opens no transaction, so an empty apply writes nothing and commits
  // nothing.
  if (!inserted.empty() || !modified.empty()) transaction.emplace(db_);
  // Names go into the statements as the command and the client gave them.
  const std::string tableName = sqlName(table, engine_);
  std::vector<std::string> fieldNames;
  for (const auto& f : fields) fieldNames.push_back(sqlName(f, engine_));
  // The insert is built once and reused for every row; fields a and b give INSERT INTO T(a,b)
  // VALUES(?,?).
  std::string insert = "INSERT INTO " + tableName + "(";
  for (std::size_t k = 0; k < fieldNames.size(); ++k) insert += (k ? "," : "") + fieldNames[k];
  insert += ") VALUES(";
  for (std::size_t k = 0; k < fieldNames.size(); ++k) insert += k ? ",?" : "?";
  insert += ")";

  bool stop = false;
  for (std::size_t i = 0; i < inserted.size() && !stop; ++i) {
    try {
      // A failing row is recorded, and the loop moves on to the next row unless the limit was
      // passed.
      db_.execute(insert, inserted[i]);
    } catch (const db::Error& e) {
      stop = rowFailed(i, e.what());
    }
  }
  // An edited row is found by all its loaded values, so a row someone else
  // changed meanwhile is reported instead of being overwritten.
  for (std::size_t j = 0; j < modified.size() && !stop; ++j) {
    const Change& c = modified[j];
    std::string sql = "UPDATE " + tableName + " SET ";
    std::vector<db::Value> params;
    // Only columns whose current value differs from the original go into SET. A row with no
    // differences sends no statement and counts as no error.
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (c.current[k] == c.original[k]) continue;
      if (!params.empty()) sql += ",";
      sql += fieldNames[k] + "=?";
      params.push_back(c.current[k]);
    }
    if (params.empty()) continue;
    sql += " WHERE ";
    // Every field is matched against its original value, and a null original becomes IS NULL with
    // no parameter. The parameters therefore run as the SET values first, then the non-null
    // originals.
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (k > 0) sql += " AND ";
      sql += fieldNames[k];
      if (c.original[k].isNull()) {
        sql += " IS NULL";
      } else {
        sql += "=?";
        params.push_back(c.original[k]);
      }
    }
    try {
      // Zero affected rows means no row still holds all the original values.
      if (db_.execute(sql, params) == 0)
        stop = rowFailed(inserted.size() + j, "the row was changed or deleted since it was read");
    } catch (const db::Error& e) {
      stop = rowFailed(inserted.size() + j, e.what());
    }
  }
  // Commits even after row failures or an early stop, so rows that went through stay written.
  if (transaction) transaction->commit();
  return {{"errorCount", errorCount}, {"errors", std::move(errors)}};
}

std::unique_ptr<db::Cursor> AppServerService::query(std::string_view command) {
  // Only SQLite needs rewriting; it gets Oracle syntax turned into its own.
  if (engine_ != Engine::Sqlite) return db_.query(command);
  return db_.query(rewriteOracleForSqlite(command));
}

std::int64_t AppServerService::run(std::string_view command) {
  // MariaDB commands go through addDeleteFrom, other engines except SQLite run unchanged, and
  // SQLite runs the step plan below.
  if (engine_ == Engine::MariaDb) return db_.execute(addDeleteFrom(command));
  if (engine_ != Engine::Sqlite) return db_.execute(command);
  std::int64_t affected = 0;
  for (const auto& step : planOracleForSqlite(command)) {
    const std::vector<std::string>* list = &step.statements;
    if (!step.condition.empty()) {
      auto cursor = db_.query(step.condition);
      // The condition holds only if its first row's first column is non-null and non-zero; an
      // empty result picks the otherwise statements.
      bool holds = cursor->next() && !cursor->isNull(std::size_t{0}) && cursor->integer(std::size_t{0}) != 0;
      cursor.reset();
      if (!holds) list = &step.otherwise;
    }
    for (const auto& statement : *list) {
      std::int64_t n = db_.execute(statement);
      // Negative counts from a statement are left out of the total.
      if (n > 0) affected += n;
    }
  }
  return affected;
}

}  // namespace casesync::appserver
