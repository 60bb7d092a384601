#include "db/odbc/OdbcConnection.h"

#include <optional>
#include <string>

#include "db/RowChangingVerb.h"
#include "db/RowEditor.h"
#include "db/TsqlDialect.h"
#include "db/odbc/BoundParameters.h"
#include "db/odbc/Connect.h"
#include "db/odbc/Diagnostics.h"
#include "db/odbc/Handles.h"
#include "db/odbc/OdbcConnectionString.h"
#include "db/odbc/OdbcCursor.h"
#include "db/odbc/Session.h"
#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::db {

namespace odbc {
namespace {

[[noreturn]] void throwState(const char* state, const std::string& message) {
  throw Error(message, {ErrorRecord{state, message, 0}});
}

// An anonymous block (DECLARE … BEGIN … END; or BEGIN … END;).
bool isBlock(std::string_view sql) {
  while (!sql.empty() && text::isBlank(sql.front())) sql.remove_prefix(1);
  return text::startsWithIgnoringAsciiCase(sql, "declare") || text::startsWithIgnoringAsciiCase(sql, "begin");
}

void addCount(std::int64_t& total, std::int64_t count) {
  if (count >= 0) total = (total < 0 ? 0 : total) + count;
}

class OdbcConnection final : public Connection {
 public:
  // `dbc` is connected; owned, or borrowed from the host (then `env` is empty).
  OdbcConnection(EnvironmentHandle env, ConnectionHandle dbc, std::optional<TextMode> mode)
      : env_(std::move(env)), dbc_(std::move(dbc)), dbms_(infoText(dbc_.get(), SQL_DBMS_NAME)) {
    sqlite_ = text::startsWithIgnoringAsciiCase(dbms_, "SQLite");
    mariaDb_ = text::startsWithIgnoringAsciiCase(dbms_, "MariaDB");
    // The SQLite driver takes UTF-8 through the narrow calls; everything else gets UTF-16.
    DiagnosticsPolicy policy = diagnosticsPolicyFor(infoText(dbc_.get(), SQL_DRIVER_NAME) + " " + dbms_);
    session_ = std::make_unique<Session>(mode.value_or(sqlite_ ? TextMode::Utf8 : TextMode::Utf16), policy);
  }
  ~OdbcConnection() override { close(); }

  bool isConnected() const override {
    if (!dbc_) return false;
    // Drivers that can tell (FreeTDS, Microsoft's) report a dropped line here;
    // the others are taken to be alive until a statement says otherwise.
    SQLUINTEGER dead = SQL_CD_FALSE;
    SQLRETURN rc = ::SQLGetConnectAttr(dbc_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return !(SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE);
  }

  void close() noexcept override {
    dbc_.reset();
    env_.reset();
  }

  std::int64_t execute(std::string_view sql) override {
    return session_->operation([&] {
      requireOpen();
      return sqlite_ ? runPlan(sql) : run(sql, nullptr);
    });
  }

  std::int64_t execute(std::string_view sql, const std::vector<Value>& params) override {
    return session_->operation([&] {
      requireOpen();
      return sqlite_ ? run(rewriteTsqlForSqlite(sql), &params) : run(sql, &params);
    });
  }

  std::unique_ptr<Cursor> query(std::string_view sql) override {
    return session_->operation([&]() -> std::unique_ptr<Cursor> {
      requireOpen();
      return sqlite_ ? open(rewriteTsqlForSqlite(sql)) : open(sql);
    });
  }

  std::unique_ptr<Cursor> query(std::string_view sql, const std::vector<Value>& params) override {
    return session_->operation([&]() -> std::unique_ptr<Cursor> {
      requireOpen();
      return sqlite_ ? open(rewriteTsqlForSqlite(sql), &params) : open(sql, &params);
    });
  }

  const std::vector<ErrorRecord>& errors() const override { return session_->errors(); }

  std::vector<ColumnInfo> tableColumns(std::string_view table) override {
    return session_->operation([&] {
      requireOpen();
      // Quoted as this database reads it whatever its settings; the result's description is the table's.
      return open("select * from " + quoteIdentifier(*this, table) + " where 1=0")->columns();
    });
  }

  std::string dbmsName() const override { return dbms_; }

 private:
  void requireOpen() const {
    if (!dbc_) throwState("08003", "the database connection is closed");
  }

  StatementHandle newStatement() {
    SQLHANDLE handle = SQL_NULL_HANDLE;
    session_->check(::SQLAllocHandle(SQL_HANDLE_STMT, dbc_.get(), &handle), SQL_HANDLE_DBC, dbc_.get(),
                    "allocating a statement");
    return StatementHandle(handle, StatementHandle::Ownership::Owned);
  }

  // Runs `sql` as the database is to see it and returns the affected rows
  // summed over every result of the batch (-1 when none reports a count).
  std::int64_t run(std::string_view sql, const std::vector<Value>* params) {
    StatementHandle statement = newStatement();
    SQLHSTMT st = statement.get();
    std::optional<BoundParameters> bound;
    SQLRETURN rc;
    if (params) {
      session_->check(session_->text().prepare(st, sql), SQL_HANDLE_STMT, st, "preparing a statement");
      bound.emplace(*session_, st, *params);
      rc = ::SQLExecute(st);
    } else {
      rc = session_->text().execDirect(st, sql);
    }
    session_->check(rc, SQL_HANDLE_STMT, st, "running a statement");
    // A batch answers with one result per statement; SQL Server reports an
    // error in a later statement only when its result is reached. SQL_NO_DATA
    // from the execution is a first statement that met no row, not the end.
    std::int64_t total = -1;
    for (;;) {
      SQLSMALLINT columns = 0;
      session_->check(::SQLNumResultCols(st, &columns), SQL_HANDLE_STMT, st, "reading a result");
      if (columns == 0) {
        SQLLEN count = -1;
        session_->check(::SQLRowCount(st, &count), SQL_HANDLE_STMT, st, "reading the affected rows");
        addCount(total, count);
      } else if (sqlite_) {
        // The SQLite driver runs a statement that returns rows (a PRAGMA that
        // sets something, say) only as its rows are fetched.
        while ((rc = ::SQLFetch(st)) != SQL_NO_DATA) session_->check(rc, SQL_HANDLE_STMT, st, "running a statement");
      }
      // The MariaDB driver counts the block's inner statements as a batch of
      // its own, though the server ran the block as one and answered once;
      // asking it for the next result then crashes it (Connector/ODBC 3.1).
      if (mariaDb_ && isBlock(sql)) break;
      rc = ::SQLMoreResults(st);
      if (rc == SQL_NO_DATA) break;
      session_->check(rc, SQL_HANDLE_STMT, st, "running a statement");
    }
    return sqlite_ && !changesRows(sql) ? -1 : total;
  }

  // Input parameters are read when the statement runs, so their buffers
  // need not outlive this call.
  std::unique_ptr<OdbcCursor> open(std::string_view sql, const std::vector<Value>* params = nullptr) {
    StatementHandle statement = newStatement();
    SQLHSTMT st = statement.get();
    SQLRETURN rc;
    if (params) {
      session_->check(session_->text().prepare(st, sql), SQL_HANDLE_STMT, st, "preparing a query");
      BoundParameters bound(*session_, st, *params);
      rc = ::SQLExecute(st);
    } else {
      rc = session_->text().execDirect(st, sql);
    }
    session_->check(rc, SQL_HANDLE_STMT, st, "opening a query");
    // Skip the row counts of statements before the first result set.
    for (;;) {
      if (rc == SQL_NO_DATA) {
        statement.reset();
        break;
      }
      SQLSMALLINT columns = 0;
      session_->check(::SQLNumResultCols(st, &columns), SQL_HANDLE_STMT, st, "reading a result");
      if (columns > 0) break;
      rc = ::SQLMoreResults(st);
      session_->check(rc, SQL_HANDLE_STMT, st, "opening a query");
    }
    return std::make_unique<OdbcCursor>(*session_, std::move(statement));
  }

  // SQLite has no IF … ELSE batches: the dialect layer splits them into a
  // condition and the statements of each branch, run here one by one.
  std::int64_t runPlan(std::string_view tsql) {
    std::int64_t total = -1;
    for (const SqliteStep& step : planTsqlForSqlite(tsql)) {
      const std::vector<std::string>* statements = &step.statements;
      if (!step.condition.empty() && !conditionHolds(step.condition)) statements = &step.otherwise;
      for (const std::string& statement : *statements) addCount(total, run(statement, nullptr));
    }
    return total;
  }

  bool conditionHolds(const std::string& condition) {
    std::unique_ptr<OdbcCursor> cursor = open(condition);
    return cursor->next() && !cursor->isNull(0) && cursor->boolean(0);
  }

  // Declared in release order: the connection goes before its environment.
  EnvironmentHandle env_;
  ConnectionHandle dbc_;
  std::string dbms_;
  bool sqlite_ = false;
  bool mariaDb_ = false;
  std::unique_ptr<Session> session_;
};

[[noreturn]] void cannotConnect(const std::string& message) { throwState("08001", message); }

EnvironmentHandle newEnvironment() {
  SQLHANDLE handle = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
    cannotConnect("cannot start the ODBC driver manager");
  EnvironmentHandle env(handle, EnvironmentHandle::Ownership::Owned);
  if (!SQL_SUCCEEDED(::SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
    cannotConnect("the ODBC driver manager does not accept ODBC 3");
  return env;
}

}  // namespace

std::unique_ptr<Connection> connectOdbc(std::string_view odbcConnectionString, std::chrono::seconds loginTimeout,
                                        std::optional<TextMode> mode) {
  // The connection string must reach the driver in the encoding it reads:
  // the SQLite driver is narrow-only, the SQL Server drivers are Unicode.
  const bool sqliteDriver = text::containsIgnoringAsciiCase(odbcConnectionString, "sqlite");
  TextCalls calls(mode.value_or(sqliteDriver ? TextMode::Utf8 : TextMode::Utf16));
  DiagnosticsPolicy policy = diagnosticsPolicyFor(odbcConnectionString);
  policy.connecting = true;

  EnvironmentHandle env = newEnvironment();
  SQLHANDLE handle = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_DBC, env.get(), &handle)))
    cannotConnect("cannot allocate an ODBC connection");
  ConnectionHandle dbc(handle, ConnectionHandle::Ownership::Owned);
  // A driver without a login time-out still connects; the setting is advisory.
  const auto seconds = static_cast<SQLULEN>(std::max<std::int64_t>(loginTimeout.count(), 0));
  ::SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);
  if (!SQL_SUCCEEDED(calls.driverConnect(dbc.get(), odbcConnectionString))) {
    std::vector<ErrorRecord> records = readDiagnostics(calls, SQL_HANDLE_DBC, dbc.get(), policy, "connecting");
    // Drivers may quote the connection string back; its password stays out of every message.
    for (ErrorRecord& record : records) record.description = maskSecrets(record.description);
    throw Error(std::move(records));
  }
  dbc.markConnected();
  std::unique_ptr<Connection> connection = wrapOdbc(std::move(env), std::move(dbc), mode);
  if (text::startsWithIgnoringAsciiCase(connection->dbmsName(), "SQLite")) {
    // As on the direct backend: WAL lets another connection write while this
    // one reads (the host's and ours share the file), and reading the file
    // now makes a file that is no database fail while connecting.
    try {
      connection->execute("PRAGMA journal_mode=WAL");
    } catch (const Error& e) {
      std::vector<ErrorRecord> records = e.records();
      asConnectionFailure(records);
      throw Error(std::move(records));
    }
  }
  return connection;
}

std::unique_ptr<Connection> wrapOdbc(EnvironmentHandle env, ConnectionHandle dbc, std::optional<TextMode> mode) {
  return std::make_unique<OdbcConnection>(std::move(env), std::move(dbc), mode);
}

}  // namespace odbc

std::unique_ptr<Connection> openOdbcConnection(std::string_view connectionString, std::chrono::seconds timeout) {
  return odbc::connectOdbc(odbc::odbcConnectionString(connectionString, odbc::sqlServerDriverSetting()), timeout);
}

std::unique_ptr<Connection> adoptOdbc(void* hdbc) {
  using odbc::ConnectionHandle;
  if (!hdbc) odbc::throwState("08003", "the host passed no ODBC connection");
  return odbc::wrapOdbc(odbc::EnvironmentHandle(),
                        ConnectionHandle(static_cast<SQLHANDLE>(hdbc), ConnectionHandle::Ownership::Borrowed));
}

}  // namespace casesync::db
