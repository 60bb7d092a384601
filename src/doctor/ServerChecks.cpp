/*
 * Checks every upper-level server a direct run uses. For each one, the connection string is
 * resolved through the host's configuration services, a reading connection is opened, and the
 * server's Child and child_jj columns are compared with the local ones. The download server also
 * gets the index check, and the upload server the Department row check. Each finding goes to the
 * CheckReport as ok, warn or fail with a hint, and a failed step ends only that server's checks.
 * The composed [KvUp] connection test is checked separately, through net::ServerConnectionTest
 * with a connecting callback that records what it tried.
 */
#include "doctor/ServerChecks.h"

#include <algorithm>

#include "host/ConfigHostServices.h"
#include "localdb/ServerLevel.h"
#include "localdb/SqlLiteral.h"
#include "localdb/Tables.h"
#include "net/ServerConnectionTest.h"
#include "text/AsciiCase.h"

namespace casesync::doctor {

namespace {

// Chooses the extra checks after the two tables: Download adds the index check, Upload adds the
// Department check when a unit is set, and Level adds none.
enum class Role { Download, Upload, Level };

struct ServerKind {
  std::string kind;  // the section / level key
  Role role;
};

// The download's hints name both; it probes for the first only.
constexpr const char* kNowPosIndex = "ix_NowPos";
constexpr const char* kOriginPosIndex = "ix_OriginPos";

// Names a column type for the messages; Unknown, and any value outside the listed cases, falls
// through to "untyped".
const char* kindName(db::ColumnType type) {
  switch (type) {
    case db::ColumnType::Text: return "text";
    case db::ColumnType::Integer: return "integer";
    case db::ColumnType::Real: return "real";
    case db::ColumnType::Boolean: return "bit";
    case db::ColumnType::DateTime: return "datetime";
    case db::ColumnType::Blob: return "binary";
    case db::ColumnType::Unknown: break;
  }
  return "untyped";
}

std::string upper(std::string_view name) { return text::toUpperAscii(name); }

// Uppercases every name before sorting, so two lists compare equal when they hold the same names
// in any order and any ASCII case; duplicates are kept, so their counts must match as well.
std::vector<std::string> sortedNames(const std::vector<db::ColumnInfo>& columns) {
  std::vector<std::string> names;
  for (const db::ColumnInfo& column : columns) names.push_back(upper(column.name));
  std::sort(names.begin(), names.end());
  return names;
}

// Names in `a` that `b` lacks, at most a few, for one line.
std::string onlyIn(const std::vector<db::ColumnInfo>& a, const std::vector<db::ColumnInfo>& b) {
  std::string out;
  // The first four missing names are listed and the rest only counted: six missing names give four
  // names and " and 2 more".
  int shown = 0, more = 0;
  for (const db::ColumnInfo& column : a) {
    const bool found = std::any_of(b.begin(), b.end(), [&](const db::ColumnInfo& other) {
      return text::equalsIgnoringAsciiCase(other.name, column.name);
    });
    if (found) continue;
    if (shown++ < 4)
      out += (out.empty() ? "" : ", ") + column.name;
    else
      ++more;
  }
  if (more) out += " and " + std::to_string(more) + " more";
  // "none" comes back when every name of `a` has a match in `b`, and also when `a` is empty.
  return out.empty() ? "none" : out;
}

// Returns the first column of the first row as an integer, or 0 when the query returns no row.
std::int64_t count(db::Connection& server, const std::string& sql) {
  const std::unique_ptr<db::Cursor> rows = server.query(sql);
  return rows->next() ? rows->integer(std::size_t{0}) : 0;
}

void checkTable(const std::string& subject, db::Connection& server, std::string_view table,
                const std::vector<db::ColumnInfo>& local, CheckReport& report) {
  std::vector<db::ColumnInfo> columns;
  // A failing column lookup is swallowed and is reported, like an empty list, as a missing table.
  try {
    columns = server.tableColumns(table);
  } catch (const std::exception&) {
  }
  if (columns.empty()) {
    report.fail(subject, "the server has no table " + std::string(table),
                "create it on the server as the county's schema has it");
    return;
  }
  // A missing local table was reported with the local checks.
  if (!local.empty()) compareColumns(subject, columns, local, report);
}

// Looks both indexes up by name in sysindexes. Both present is ok; a missing ix_NowPos is only a
// warning whatever ix_OriginPos is; ix_OriginPos missing while ix_NowPos exists is a failure.
void checkIndexes(const std::string& subject, db::Connection& server, CheckReport& report) {
  const auto indexed = [&](const char* name) {
    return count(server, "select count(*) as iCount from sysindexes where name=" + localdb::SqlLiteral(name)) > 0;
  };
  const bool nowPos = indexed(kNowPosIndex), originPos = indexed(kOriginPosIndex);
  if (nowPos && originPos) {
    report.ok(subject, std::string("the download's index hints ") + kNowPosIndex + " and " + kOriginPosIndex +
                           " exist");
  } else if (!nowPos) {
    report.warn(subject,
                std::string("index ") + kNowPosIndex + " is missing: the download reads the server's Child without "
                "index hints, slowly on a large table",
                "on the server: CREATE INDEX ix_NowPos ON Child(现位置) and CREATE INDEX ix_OriginPos ON Child(原位置)");
  } else {
    report.fail(subject,
                std::string("index ") + kOriginPosIndex + " is missing while " + kNowPosIndex +
                    " exists: the download's hint names it and its query fails",
                "on the server: CREATE INDEX ix_OriginPos ON Child(原位置)");
  }
}

void checkDepartment(const std::string& subject, db::Connection& server, const std::string& unit,
                     CheckReport& report) {
  namespace d = localdb::department;
  // Counts the Department rows whose 基本编码 equals the unit, with the unit quoted as an SQL literal;
  // any count above zero passes.
  const std::int64_t rows = count(server, "select count(*) from " + std::string(localdb::table::Department) +
                                              " where " + std::string(d::BaseCode) + "=" + localdb::SqlLiteral(unit));
  if (rows > 0)
    report.ok(subject, "the Department row of unit " + unit + " exists");
  else
    report.fail(subject, "no Department row with 基本编码 " + unit + ": the upload cannot record its transfers",
                "have the county add the unit to the server's Department table (or check --unit)");
}

// Runs the steps in order, all reporting under the same subject: resolve the connection string,
// connect, then run the table, index and Department checks. A failure in either of the first two
// returns before anything else is tried.
void checkServer(const DoctorSetup& setup, const ServerKind& server, const LocalFacts& local, CheckReport& report) {
  const std::string subject = "server " + server.kind;
  std::string connectionString;
  try {
    connectionString = host::ConfigHostServices(setup.configFile.hostDir(), {}).connectionStringFor(server.kind);
  } catch (const std::exception& e) {
    report.fail(subject, e.what(), "add ConnectionString, or Provider and Data Source, to section [" + server.kind + "]");
    return;
  }
  std::unique_ptr<db::Connection> connection;
  try {
    connection = openForReading(connectionString, setup.connectTimeout);
  } catch (const std::exception& e) {
    report.fail(subject, "cannot connect to " + shownConnection(connectionString) + ": " + e.what(),
                "check that the server is up and reachable from here, and section [" + server.kind + "]");
    return;
  }
  report.ok(subject, "connected to " + shownConnection(connectionString));
  // A query that throws during the table, index or Department checks ends the remaining ones with
  // one fail, and the connection is still closed below because the catch handles the error.
  try {
    checkTable(subject + ": Child", *connection, localdb::table::Child, local.child, report);
    checkTable(subject + ": child_jj", *connection, localdb::table::ChildJJ, local.childJJ, report);
    if (server.role == Role::Download) checkIndexes(subject + ": indexes", *connection, report);
    // Without a unit there is no Department row to look up, so the upload server skips this check.
    if (server.role == Role::Upload && !setup.unit.empty())
      checkDepartment(subject + ": Department", *connection, setup.unit, report);
  } catch (const std::exception& e) {
    report.fail(subject, std::string("a query failed: ") + e.what(),
                "check the account's rights to read the server's tables");
  }
  connection->close();
}

}  // namespace

// Walks both lists while the names match, ignoring ASCII case, so `differs` stops at the first
// mismatch or at the end of the shorter list. A mismatch or a length difference fails; only fully
// aligned lists go on to the type comparison.
void compareColumns(const std::string& subject, const std::vector<db::ColumnInfo>& server,
                    const std::vector<db::ColumnInfo>& local, CheckReport& report) {
  std::size_t differs = 0;
  while (differs < server.size() && differs < local.size() &&
         text::equalsIgnoringAsciiCase(server[differs].name, local[differs].name))
    ++differs;
  if (differs < server.size() || differs < local.size()) {
    // Equal sorted lists imply equal lengths, so `differs` is a valid index into both here. Server
    // A, B, C against local A, C, B stops at 1 and reports column 2 as B on the server and C
    // locally.
    if (sortedNames(server) == sortedNames(local)) {
      report.fail(subject,
                  "the same columns in another order: column " + std::to_string(differs + 1) + " is " +
                      server[differs].name + " on the server, " + local[differs].name + " locally",
                  "rebuild the local table in the server's column order: the download inserts whole rows "
                  "without a column list");
    } else {
      report.fail(subject,
                  "the columns differ: only on the server " + onlyIn(server, local) + "; only locally " +
                      onlyIn(local, server),
                  "bring both tables to the same columns in the same order: the download inserts whole rows "
                  "without a column list");
    }
    return;
  }
  std::string kinds;
  for (std::size_t i = 0; i < server.size(); ++i) {
    const db::ColumnType s = server[i].type, l = local[i].type;
    // A type that either side leaves Unknown is not compared, so only two known and different
    // kinds are reported.
    if (s == l || s == db::ColumnType::Unknown || l == db::ColumnType::Unknown) continue;
    kinds += (kinds.empty() ? "" : ", ") + server[i].name + " " + kindName(s) + " on the server, " + kindName(l) +
             " locally";
  }
  if (kinds.empty())
    report.ok(subject, std::to_string(server.size()) + " columns match the local table in name, order and kind");
  else
    report.warn(subject, "columns of another kind: " + kinds,
                "give the columns the same type on both sides, or values may be converted or refused");
}

// Checks KvDown, then KvUp, then each forwarding level with the Level role, in the order
// LocalFacts lists them; a key listed twice is checked twice.
void checkServers(const DoctorSetup& setup, const LocalFacts& local, CheckReport& report) {
  std::vector<ServerKind> servers = {{"KvDown", Role::Download}, {"KvUp", Role::Upload}};
  for (const std::string& level : local.forwardLevels) servers.push_back({level, Role::Level});
  for (const ServerKind& server : servers) checkServer(setup, server, local, report);
}

void checkConnectionTest(const DoctorSetup& setup, CheckReport& report) {
  constexpr const char* subject = "connection test ([KvUp] composed)";
  std::string tried, error;
  UnshownDialogs dialogs;
  // The callback sees every connection the test tries. It keeps only the first one's shown string
  // and error, and rethrows so the test still sees each failure.
  const bool connected = net::ServerConnectionTest(
      setup.configFile, dialogs, [&](std::string_view connectionString, std::chrono::seconds) {
        // The login form comes first; its failure says more than the fallback's.
        const bool first = tried.empty();
        if (first) tried = shownConnection(connectionString);
        try {
          return openForReading(connectionString, setup.connectTimeout);
        } catch (const std::exception& e) {
          if (first) error = e.what();
          throw;
        }
      });
  if (connected) {
    report.ok(subject, "connected to " + tried);
    return;
  }
  // An empty `tried` means the callback was never called, so no connection was attempted.
  report.fail(subject,
              tried.empty() ? "no connection could be made (a SQLite file it names does not exist?)"
                            : "cannot connect to " + tried + (error.empty() ? "" : ": " + error),
              "an internet or dial-up line is proven with [KvUp] Provider, User ID, PassWord, Data Source, Initial "
              "Catalog and Port: correct them");
}

}  // namespace casesync::doctor
