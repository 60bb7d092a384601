#include "HostDatabase.h"

#include <sqlite3.h>

#include <stdexcept>

#include "db/ConnectionString.h"
#include "db/SqliteConnection.h"
#include "db/odbc/Handles.h"
#include "db/odbc/OdbcConnection.h"
#include "db/odbc/OdbcConnectionString.h"

namespace casesync::host {

struct HostDatabase::Odbc {
  db::odbc::EnvironmentHandle env;
  db::odbc::ConnectionHandle dbc;
};

namespace {

std::string firstDiagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLCHAR message[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  // The first record only: some drivers have crashed when asked for more.
  if (!SQL_SUCCEEDED(::SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length)))
    return "no diagnostic";
  return std::string(reinterpret_cast<const char*>(state)) + " " + reinterpret_cast<const char*>(message);
}

}  // namespace

HostDatabase::HostDatabase(const std::string& connectionString, const std::filesystem::path& hostDir) {
  const db::ConnectionString parsed = db::ConnectionString::parse(connectionString);
  if (parsed.providerName() == "SQLITE") {
    std::filesystem::path file = parsed.get("Data Source");
    if (file.empty()) throw std::runtime_error("the local connection string names no Data Source");
    if (file.is_relative()) file = hostDir / file;
    // The host opens its existing database; a mistyped name must not leave
    // an empty one behind.
    if (::sqlite3_open_v2(file.c_str(), &sqlite_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      const std::string why = sqlite_ ? ::sqlite3_errmsg(sqlite_) : "out of memory";
      ::sqlite3_close(sqlite_);
      sqlite_ = nullptr;
      throw std::runtime_error("cannot open " + file.string() + ": " + why);
    }
    ::sqlite3_busy_timeout(sqlite_, 15000);
    return;
  }

  using Ownership = db::odbc::ConnectionHandle::Ownership;
  const std::string odbcString = db::odbc::odbcConnectionString(connectionString, db::odbc::sqlServerDriverSetting());
  auto odbc = std::make_unique<Odbc>();
  SQLHANDLE handle = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
    throw std::runtime_error("cannot allocate an ODBC environment");
  odbc->env = db::odbc::EnvironmentHandle(handle, db::odbc::EnvironmentHandle::Ownership::Owned);
  ::SQLSetEnvAttr(odbc->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_DBC, odbc->env.get(), &handle)))
    throw std::runtime_error("cannot allocate an ODBC connection");
  odbc->dbc = db::odbc::ConnectionHandle(handle, Ownership::Owned);
  std::string text = odbcString;
  if (!SQL_SUCCEEDED(::SQLDriverConnect(odbc->dbc.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
    throw std::runtime_error("cannot connect (" + parsed.redacted() + "): " +
                             db::odbc::maskSecrets(firstDiagnostic(SQL_HANDLE_DBC, odbc->dbc.get())));
  // Not marked connected: close() disconnects itself, to report how it went.
  odbc_ = std::move(odbc);
}

HostDatabase::~HostDatabase() { close(); }

CsHostConnection HostDatabase::connection() const {
  if (odbc_) return CsHostConnection{CS_HOST_ODBC, odbc_->dbc.get()};
  return CsHostConnection{CS_HOST_SQLITE, sqlite_};
}

long long HostDatabase::countCases() {
  // The plug-in's own wrappers serve the host here too; they borrow the
  // handle exactly as the plug-in did.
  const std::unique_ptr<db::Connection> borrowed =
      odbc_ ? db::adoptOdbc(odbc_->dbc.get()) : db::adoptSqlite(sqlite_);
  auto cursor = borrowed->query("select count(*) from Child");
  if (!cursor->next()) throw std::runtime_error("select count(*) from Child returned no row");
  return static_cast<long long>(cursor->integer(std::size_t{0}));
}

std::string HostDatabase::close() {
  if (odbc_) {
    std::string problem;
    if (!SQL_SUCCEEDED(::SQLDisconnect(odbc_->dbc.get())))
      problem = "SQLDisconnect failed: " + firstDiagnostic(SQL_HANDLE_DBC, odbc_->dbc.get());
    odbc_.reset();
    return problem;
  }
  if (!sqlite_) return {};
  // sqlite3_close, not _v2: it refuses while a prepared statement is alive,
  // which is how a statement the plug-in failed to release shows up.
  const int rc = ::sqlite3_close(sqlite_);
  if (rc == SQLITE_OK) {
    sqlite_ = nullptr;
    return {};
  }
  const std::string problem = std::string("sqlite3_close: ") + ::sqlite3_errmsg(sqlite_);
  ::sqlite3_close_v2(sqlite_);
  sqlite_ = nullptr;
  return problem;
}

}  // namespace casesync::host
