// What only the direct SQLite backend does: adopting the host's handle, WAL
// mode for a second connection, and noticing that its file went away.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "db/SqliteConnection.h"
#include "db/backends.h"

namespace casesync::db::testing {
namespace {

class SqliteBackendTest : public BackendTest {};

int scalar(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  int v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
  sqlite3_finalize(s);
  return v;
}

TEST_P(SqliteBackendTest, AdoptedHandleIsNeverClosed) {
  sqlite3* host = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &host), SQLITE_OK);
  {
    auto db = adoptSqlite(host);
    db->execute("create table t(a int)");
    EXPECT_EQ(db->execute("insert into t values(1)"), 1);
    db->close();
    EXPECT_FALSE(db->isConnected());
    EXPECT_THROW(db->execute("insert into t values(2)"), Error);
    EXPECT_EQ(db->errors().at(0).sqlState, "08003");
  }
  {
    auto db = adoptSqlite(host);  // destroyed while attached
    EXPECT_EQ(db->execute("insert into t values(3)"), 1);
  }
  // The host's handle still works and saw both rows.
  EXPECT_EQ(scalar(host, "select count(*) from t"), 2);
  EXPECT_EQ(sqlite3_close(host), SQLITE_OK);
  EXPECT_THROW(adoptSqlite(nullptr), Error);
}

TEST_P(SqliteBackendTest, OwnedConnectionUsesWal) {
  auto db = open();
  auto c = db->query("PRAGMA journal_mode");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->text(0), "wal");
}

TEST_P(SqliteBackendTest, FileThatIsNoDatabaseFailsToOpen) {
  {
    std::FILE* f = std::fopen(file("junk.db").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is a text file, not a database, and it is long enough to hold a header........", f);
    std::fclose(f);
  }
  try {
    open("junk.db");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.sqlState(), "08001") << e.what();
  }
}

// A database file deleted under an open connection is a lost server, not a failed statement.
TEST_P(SqliteBackendTest, DeletedFileIsALostConnection) {
  auto db = open();
  db->execute("create table t(a int)");
  std::filesystem::remove(file());
  std::filesystem::remove(file() + "-wal");
  std::filesystem::remove(file() + "-shm");
  try {
    db->execute("insert into t values(1)");
    ADD_FAILURE() << "write to a deleted file succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(e.sqlState(), "08S01") << e.what();
  }
  EXPECT_FALSE(db->isConnected());
}

// The host's connection and the exchange's own one share the file: one reads
// through an open cursor while the other writes (WAL mode makes that work).
TEST_P(SqliteBackendTest, SecondConnectionWritesWhileFirstReads) {
  auto db = open();
  db->execute("create table Child(儿童内码 varchar(20) primary key, 备注 varchar(50))");
  db->execute("insert into Child(儿童内码) values('1'),('2')");
  auto other = open();
  auto c = db->query("select 儿童内码 from Child order by 儿童内码");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(other->execute("update Child set 备注='seen' where 儿童内码='2'"), 1);
  EXPECT_EQ(other->execute("insert into Child(儿童内码) values('3')"), 1);
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->text(0), "2");
  c.reset();
  auto check = db->query("select count(*) as n from Child where 备注='seen' or 儿童内码='3'");
  ASSERT_TRUE(check->next());
  EXPECT_EQ(check->integer(0), 2);
  // An expression's type comes from its value, as SQL Server declares count(*) an int.
  EXPECT_EQ(check->columns()[0].type, ColumnType::Integer);
}

// Statements run with bound values are kept for the next run of the same
// text; between runs, and after a failed run, they hold no lock, and the
// host's handle still closes cleanly once the connection lets go of it.
TEST_P(SqliteBackendTest, KeptBoundStatementsHoldNoLockAndLetTheHandleClose) {
  sqlite3* host = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &host), SQLITE_OK);
  {
    auto db = adoptSqlite(host);
    db->execute("create table t(a int primary key, b varchar(10))");
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(db->execute("insert into t values(?, ?)", {Value(std::int64_t{i}), Value("x")}), 1);
    EXPECT_THROW(db->execute("insert into t values(?, ?)", {Value(std::int64_t{1}), Value("dup")}), Error);
    EXPECT_EQ(db->execute("select b from t where a=?", {Value(std::int64_t{2})}), -1);
    auto other = open();
    EXPECT_NO_THROW(other->execute("BEGIN IMMEDIATE TRANSACTION"));
    EXPECT_EQ(other->execute("update t set b='y' where a=0"), 1);
    other->execute("COMMIT");
    // The kept statement sees the other connection's change and binds afresh.
    EXPECT_EQ(db->execute("update t set b=? where a=? and b='y'", {Value("z"), Value(std::int64_t{0})}), 1);
    EXPECT_EQ(db->execute("update t set b=? where a=? and b='y'", {Value("z"), Value(std::int64_t{0})}), 0);
  }
  EXPECT_EQ(scalar(host, "select count(*) from t where b='z'"), 1);
  EXPECT_EQ(sqlite3_close(host), SQLITE_OK);
}

INSTANTIATE_TEST_SUITE_P(Direct, SqliteBackendTest, ::testing::Values(backends().front()), backendName);

}  // namespace
}  // namespace casesync::db::testing
