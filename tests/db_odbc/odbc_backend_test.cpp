// The ODBC backend for real, through unixODBC and the SQLite ODBC driver
// registered in a test-local odbcinst.ini.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <filesystem>
#include <string>

#include "db/Connection.h"
#include "db/odbc/Connect.h"
#include "db/odbc/OdbcConnection.h"
#include "db_odbc/sqlite_odbc_driver.h"
#include "support/TempDir.h"

namespace casesync::db {
namespace {

using namespace std::chrono_literals;

// Each test gets a fresh temporary folder and database file. SetUp registers the test-local driver
// because registration has to come before the process's first ODBC call.
class OdbcBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::registerSqliteOdbcDriver(); }

  // Goes through the OLE DB-form string and openOdbcConnection, the route configured connection
  // strings take.
  std::unique_ptr<Connection> open() { return openOdbcConnection(testing::sqliteOdbcConnectionString(file_), 5s); }

  // Returns the db::Error the action throws. If nothing is thrown, the test is marked failed and
  // an Error with no records is returned so the caller can carry on. Exceptions of other types
  // propagate.
  static Error failureOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const Error& e) {
      return e;
    }
    ADD_FAILURE() << "no db::Error";
    return Error(std::vector<ErrorRecord>{});
  }

  testsupport::TempDir dir_{"odbc"};
  // Initialised from dir_, which must therefore be declared first so it is constructed first.
  std::filesystem::path file_ = dir_.file("case.db");
};

TEST_F(OdbcBackendTest, ChineseTextAndNamesRoundTrip) {
  auto db = open();
  EXPECT_EQ(db->dbmsName(), "SQLite");
  db->execute("create table 儿童(儿童编码 varchar(18), 姓名 text, 备注 text)");
  // The doubled quote is stored as one quote, and the third column is an empty string, which must
  // later read back as not null.
  db->execute("insert into 儿童 values('320102201801010011','王''小明','')");
  // Longer than one fetch chunk, with multi-byte characters across every chunk boundary.
  std::string longNote;
  while (longNote.size() < 40000) longNote += "接种乙肝疫苗第1针;";
  // Each repeat of the note is 26 bytes (eight three-byte characters plus two ASCII), so the loop
  // stops at 1539 repeats, 40014 bytes. The note goes in as a bound parameter rather than inline
  // SQL.
  db->execute("insert into 儿童 values(?,?,?)", {"320102201801010022", "李四", longNote});

  auto rows = db->query("select * from 儿童 order by 儿童编码");
  ASSERT_EQ(rows->columnCount(), 3u);
  EXPECT_EQ(rows->columns()[1].name, "姓名");
  ASSERT_TRUE(rows->next());
  EXPECT_EQ(rows->text("姓名"), "王'小明");
  EXPECT_FALSE(rows->isNull("备注"));
  ASSERT_TRUE(rows->next());
  EXPECT_EQ(rows->text("儿童编码"), "320102201801010022");
  EXPECT_EQ(rows->text("备注"), longNote);
  EXPECT_FALSE(rows->next());
}

// SQL Server's drivers are reached through the wide (UTF-16) calls; the
// SQLite driver carries ASCII through them unharmed, which exercises that path.
TEST_F(OdbcBackendTest, WideCallsCarryStatementsDataAndErrors) {
  // connectOdbc takes a raw ODBC string with no Provider key, skipping translation, and
  // TextMode::Utf16 routes statements, data and diagnostics through the wide calls.
  auto db = odbc::connectOdbc("Driver=SQLite3;Database=" + file_.string() + ";StepAPI=1", 5s, odbc::TextMode::Utf16);
  db->execute("create table notes(id integer, body text)");
  // A 20005-byte value ending in a distinct tail, so a read that drops its last piece fails the
  // comparison.
  std::string body(20001, 'x');
  body += "tail";
  db->execute("insert into notes values(?,?)", {7, body});
  auto rows = db->query("select id as case_id, body from notes");
  EXPECT_EQ(rows->columns()[0].name, "case_id");
  ASSERT_TRUE(rows->next());
  // The explicit std::size_t selects the by-index accessor instead of the by-name one.
  EXPECT_EQ(rows->integer(std::size_t{0}), 7);
  EXPECT_EQ(rows->text(std::size_t{1}), body);
  Error e = failureOf([&] { db->query("select * from missing_table"); });
  EXPECT_EQ(e.sqlState(), "S0002");
  EXPECT_NE(std::string(e.what()).find("missing_table"), std::string::npos);
}

// The SQLSTATE of each failure class is checked on every backend in tests/db;
// here: this driver's diagnostics are read once only, as it has crashed when
// asked for a second record.
TEST_F(OdbcBackendTest, SqliteDriverDiagnosticsAreReadOnce) {
  auto db = open();
  Error e = failureOf([&] { db->execute("select * from 没有的表"); });
  EXPECT_EQ(e.sqlState(), "S0002");
  // Exactly one record, matching the single diagnostic read.
  EXPECT_EQ(e.records().size(), 1u);
  EXPECT_NE(e.records().front().description.find("没有的表"), std::string::npos);
}

TEST_F(OdbcBackendTest, FailedConnectionsAreClass08AndHideThePassword) {
  // A file in a directory that does not exist, an unknown DSN and an unknown driver. Each must
  // come back as 08001, and no record's text may repeat the password from the string.
  const std::string cases[] = {
      "Provider=MSDASQL;Driver=SQLite3;Database=" + (dir_.path() / "no" / "such" / "dir" / "x.db").string(),
      "Provider=MSDASQL;DSN=no_such_source;UID=sa;PWD=TopSecret9",
      "Provider=MSDASQL;Driver=NoSuchDriver;Database=x;PWD=TopSecret9",
  };
  for (const std::string& cs : cases) {
    Error e = failureOf([&] { openOdbcConnection(cs, 5s); });
    EXPECT_EQ(e.sqlState(), "08001") << cs;
    for (const ErrorRecord& r : e.records()) EXPECT_EQ(r.description.find("TopSecret9"), std::string::npos);
  }
}

TEST_F(OdbcBackendTest, CursorStreamsRowsWhileTheConnectionKeepsWorking) {
  auto db = open();
  db->execute("create table dose(id integer, amount float, given bit, at datetime, item varchar(2), note text)");
  for (int i = 0; i < 300; ++i)
    db->execute("insert into dose values(?,?,?,?,?,?)",
                {i, i / 4.0, i % 2 == 0, "2024-03-01 08:30:00.000", "乙肝", i % 3 == 0 ? Value() : Value("n")});

  auto rows = db->query("select * from dose order by id");
  const auto& cols = rows->columns();
  // Declared types map to ColumnType values. The note column's type is not checked.
  EXPECT_EQ(cols[0].type, ColumnType::Integer);
  EXPECT_EQ(cols[1].type, ColumnType::Real);
  EXPECT_EQ(cols[2].type, ColumnType::Boolean);
  EXPECT_EQ(cols[3].type, ColumnType::DateTime);
  EXPECT_EQ(cols[4].type, ColumnType::Text);
  int seen = 0;
  while (rows->next()) {
    // "ID" against the column named id shows that names are matched regardless of case.
    EXPECT_EQ(rows->integer("ID"), seen);
    EXPECT_DOUBLE_EQ(rows->real("amount"), seen / 4.0);
    EXPECT_EQ(rows->boolean("given"), seen % 2 == 0);
    EXPECT_EQ(rows->value("given"), Value(seen % 2 == 0));
    EXPECT_EQ(rows->text("at"), "2024-03-01 08:30:00.000");
    EXPECT_EQ(rows->isNull("note"), seen % 3 == 0);
    // A NULL reads as empty text, so only isNull tells it apart from an empty string.
    EXPECT_EQ(rows->text("note"), seen % 3 == 0 ? "" : "n");
    // The download writes to the same database while it reads the case list.
    if (seen == 10) {
      // With the cursor still open, the same connection updates ids 250 to 299, returning 50
      // affected rows. The rows already streamed are unaffected.
      EXPECT_EQ(db->execute("update dose set note='changed' where id >= 250"), 50);
    }
    ++seen;
  }
  EXPECT_EQ(seen, 300);
  EXPECT_FALSE(rows->next());
  // Once next() has returned false, reading a column throws instead of returning stale data.
  EXPECT_THROW(rows->text(std::size_t{0}), Error) << "no row after the end";
}

TEST_F(OdbcBackendTest, ParametersAndAffectedRows) {
  auto db = open();
  db->execute("create table p(t text, n integer, r real, b bit, z text)");
  // The text that looks like SQL is bound and stored verbatim. 9007199254740993 is 2^53+1, which
  // no double holds exactly, so reading it back proves the integer travels as 64 bits.
  EXPECT_EQ(db->execute("insert into p values(?,?,?,?,?)",
                        {"O'Brien'); drop table p; --", std::int64_t{9007199254740993}, 2.5, true, Value()}),
            1);
  EXPECT_EQ(db->execute("insert into p values(?,?,?,?,?)", {"", 0, -1.25, false, "x"}), 1);
  // Both rows have n of at least 0 (9007199254740993 and 0), so two are affected; none is
  // negative, hence 0 next.
  EXPECT_EQ(db->execute("update p set z='y' where n >= 0"), 2);
  EXPECT_EQ(db->execute("update p set z='y' where n < 0"), 0);
  EXPECT_EQ(db->execute("update p set z=? where t=?", {"w", "O'Brien'); drop table p; --"}), 1);

  // Descending order puts the large n first, so the first row is the one inserted first.
  auto rows = db->query("select * from p order by n desc");
  ASSERT_TRUE(rows->next());
  EXPECT_EQ(rows->text(std::size_t{0}), "O'Brien'); drop table p; --");
  EXPECT_EQ(rows->integer(std::size_t{1}), 9007199254740993);
  EXPECT_EQ(rows->real(std::size_t{2}), 2.5);
  EXPECT_TRUE(rows->boolean(std::size_t{3}));
  EXPECT_EQ(rows->text(std::size_t{4}), "w");
  ASSERT_TRUE(rows->next());
  EXPECT_FALSE(rows->isNull(std::size_t{0})) << "empty text stays empty, not null";
  EXPECT_EQ(rows->text(std::size_t{0}), "");
  EXPECT_FALSE(rows->boolean(std::size_t{3}));
}

// The casesync_test DSN in the test odbc.ini supplies Driver=SQLite3 and StepAPI, and the Database
// key picks this test's file.
TEST_F(OdbcBackendTest, DataSourceNameConnects) {
  // The DSN names the driver; the connection string adds the file.
  auto db = openOdbcConnection("Provider=MSDASQL;DSN=casesync_test;Database=" + file_.string(), 5s);
  EXPECT_EQ(db->dbmsName(), "SQLite");
  db->execute("create table t(x text)");
  EXPECT_TRUE(std::filesystem::exists(file_));
}

// After close, execute fails with 08003 and the same record is left in errors(). A second close
// does not throw.
TEST_F(OdbcBackendTest, ClosedConnectionRefusesWork) {
  auto db = open();
  db->close();
  EXPECT_FALSE(db->isConnected());
  EXPECT_EQ(failureOf([&] { db->execute("select 1"); }).sqlState(), "08003");
  EXPECT_EQ(db->errors().front().sqlState, "08003");
  db->close();  // twice is harmless
}

// The test allocates and connects the handles itself and lends dbc to adoptOdbc. The wrapper's
// close and destruction must leave it connected, which a direct query of the inserted row and a
// successful SQLDisconnect then confirm.
TEST_F(OdbcBackendTest, AdoptedHostConnectionOutlivesItsWrapper) {
  testing::registerSqliteOdbcDriver();
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  ASSERT_TRUE(SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
  ::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  ASSERT_TRUE(SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
  std::string cs = "Driver=SQLite3;Database=" + file_.string();
  ASSERT_TRUE(SQL_SUCCEEDED(::SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr,
                                               0, nullptr, SQL_DRIVER_NOPROMPT)));
  {
    auto db = adoptOdbc(dbc);
    EXPECT_TRUE(db->isConnected());
    db->execute("create table host(x text)");
    db->execute("insert into host values('由主程序打开')");
    db->close();  // detaches only
  }
  SQLHSTMT st = SQL_NULL_HANDLE;
  ASSERT_TRUE(SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)));
  SQLCHAR sql[] = "select count(*) from host";
  EXPECT_TRUE(SQL_SUCCEEDED(::SQLExecDirect(st, sql, SQL_NTS)));
  EXPECT_TRUE(SQL_SUCCEEDED(::SQLFetch(st)));
  SQLINTEGER count = 0;
  ::SQLGetData(st, 1, SQL_C_SLONG, &count, 0, nullptr);
  EXPECT_EQ(count, 1);
  ::SQLFreeHandle(SQL_HANDLE_STMT, st);
  EXPECT_TRUE(SQL_SUCCEEDED(::SQLDisconnect(dbc))) << "the wrapper must not have disconnected";
  ::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  ::SQLFreeHandle(SQL_HANDLE_ENV, env);

  // Adopting a null handle fails with 08003 instead of producing a wrapper.
  EXPECT_EQ(failureOf([] { adoptOdbc(nullptr); }).sqlState(), "08003");
}

}  // namespace
}  // namespace casesync::db
