// Behaviour of db::Connection that every backend must share: cursors, affected
// rows, the error list with SQL Server's SQLSTATEs, row editing, and a second
// connection to the same database.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/RowEditor.h"
#include "db/backends.h"

namespace casesync::db::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ConnectionTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    db_ = open();
    db_->execute(
        "create table Child(儿童内码 varchar(20) primary key, 儿童姓名 varchar(20), 选择 bit, 出生日期 datetime, "
        "针次 int, 保偿金额 float, 备注 varchar(50))");
  }

  std::unique_ptr<Connection> db_;
};

TEST_P(ConnectionTest, CursorReadsByNameAndPositionWithTypes) {
  db_->execute("insert into Child values('1','张''三',1,'2020-01-02 03:04:05.000',3,12.5,NULL)");
  db_->execute("insert into Child values('2','李四',0,NULL,NULL,NULL,'')");
  auto c = db_->query("select * from Child order by 儿童内码");

  std::vector<std::string> names;
  std::vector<ColumnType> types;
  for (const ColumnInfo& col : c->columns()) {
    names.push_back(col.name);
    types.push_back(col.type);
  }
  EXPECT_THAT(names, ElementsAre("儿童内码", "儿童姓名", "选择", "出生日期", "针次", "保偿金额", "备注"));
  EXPECT_THAT(types, ElementsAre(ColumnType::Text, ColumnType::Text, ColumnType::Boolean, ColumnType::DateTime,
                                 ColumnType::Integer, ColumnType::Real, ColumnType::Text));

  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->text("儿童姓名"), "张'三");
  EXPECT_EQ(c->text(1), "张'三");
  EXPECT_TRUE(c->boolean("选择"));
  EXPECT_EQ(c->value("选择"), Value(true));
  EXPECT_EQ(c->text("出生日期"), "2020-01-02 03:04:05.000");
  EXPECT_EQ(c->integer("针次"), 3);
  EXPECT_EQ(c->text("针次"), "3");
  EXPECT_DOUBLE_EQ(c->real("保偿金额"), 12.5);
  EXPECT_TRUE(c->isNull("备注"));
  EXPECT_EQ(c->text("备注"), "");
  EXPECT_EQ(c->value("备注"), Value());
  // Names match without letter case, as under SQL Server's default collation.
  EXPECT_EQ(c->findColumn("ZHEN"), -1);
  EXPECT_EQ(c->findColumn("儿童姓名"), 1);

  ASSERT_TRUE(c->next());
  EXPECT_FALSE(c->boolean("选择"));
  EXPECT_TRUE(c->isNull("出生日期"));
  EXPECT_EQ(c->integer("针次"), 0);  // null reads as 0, like its empty text
  EXPECT_FALSE(c->isNull("备注"));
  EXPECT_FALSE(c->next());
  EXPECT_FALSE(c->next());
  EXPECT_THROW(c->column("nosuch"), Error);
}

// A caller that opens one query per case keeps where its columns were; a
// hint from elsewhere (another query, a column list that changed) must be
// corrected, never trusted.
TEST_P(ConnectionTest, ColumnHintsAreCheckedNotTrusted) {
  db_->execute("insert into Child values('1','张三',1,NULL,3,NULL,NULL)");
  const std::size_t unknown = static_cast<std::size_t>(-1);
  const struct {
    std::size_t hint;
    const char* name;
    std::size_t want;
  } cases[] = {{unknown, "针次", 4}, {4, "针次", 4}, {1, "针次", 4}, {4, "儿童姓名", 1}, {99, "备注", 6}, {6, "备注", 6}};
  for (const auto& k : cases) {
    auto c = db_->query("select * from Child");
    ASSERT_TRUE(c->next());
    std::size_t hint = k.hint;
    EXPECT_EQ(c->column(k.name, hint), k.want) << k.name << " hinted at " << k.hint;
    EXPECT_EQ(hint, k.want) << k.name << " hinted at " << k.hint;
  }
  auto c = db_->query("select * from Child");
  std::size_t hint = 1;
  EXPECT_THROW(c->column("nosuch", hint), Error);
}

TEST_P(ConnectionTest, ExpressionColumnsAndEmptyResults) {
  db_->execute("insert into Child(儿童内码) values('1')");
  auto count = db_->query("select count(*) as iCount, 'x' as t from Child");
  ASSERT_TRUE(count->next());
  EXPECT_EQ(count->integer("ICOUNT"), 1);
  if (GetParam().typesExpressionColumns) {
    EXPECT_EQ(count->columns()[0].type, ColumnType::Integer);
  }

  auto none = db_->query("select 儿童内码 from Child where 儿童内码='none'");
  EXPECT_EQ(none->columnCount(), 1u);
  EXPECT_FALSE(none->next());
}

TEST_P(ConnectionTest, AffectedRows) {
  EXPECT_EQ(db_->execute("insert into Child(儿童内码) values('1')"), 1);
  EXPECT_EQ(db_->execute("insert into Child(儿童内码) values('2'),('3')"), 2);
  EXPECT_EQ(db_->execute("update Child set 备注='x'"), 3);
  EXPECT_EQ(db_->execute("update Child set 备注='y' where 儿童内码='none'"), 0);
  EXPECT_EQ(db_->execute("create table t2(a int)"), -1);
  EXPECT_EQ(db_->execute("delete from Child where 儿童内码 in ('1','2')"), 2);
}

// SQL Server keeps a NUL byte inside a literal like any other character; a
// statement carrying one must neither fail nor lose the rest of the value.
TEST_P(ConnectionTest, NulByteInsideALiteralIsStoredWhole) {
  using namespace std::string_literals;
  const std::string literal = "'a\0b''c\0'"s;
  EXPECT_EQ(db_->execute("insert into Child(儿童内码, 备注) values('1', " + literal + ")"), 1);
  EXPECT_EQ(db_->execute("update Child set 儿童姓名=" + literal + " where 备注=" + literal), 1);
  // Read as bytes: the SQLite ODBC driver hands text out only up to its first NUL.
  auto cursor = db_->query("select hex(儿童姓名), hex(备注) from Child where 儿童内码='1'");
  ASSERT_TRUE(cursor->next());
  EXPECT_EQ(cursor->text(0), "610062276300");  // a NUL b ' c NUL
  EXPECT_EQ(cursor->text(1), "610062276300");
}

struct FailureCase {
  const char* sql;
  const char* sqlState;
};

// Each class the exchange tells apart, from a statement that really fails.
TEST_P(ConnectionTest, FailuresCarrySqlServerStates) {
  db_->execute("insert into Child(儿童内码) values('1')");
  const FailureCase cases[] = {
      {"insert into Child values('2','x')", "21S01"},        // wrong number of values
      {"delete from 无此表 where 儿童内码='1'", "S0002"},    // missing table
      {"select * from Child where 无此列='1'", "42S22"},     // missing column
      {"selec * from Child", "42000"},                       // syntax
      {"insert into Child(儿童内码) values('1')", "23000"},  // constraint
  };
  for (const FailureCase& f : cases) {
    try {
      db_->execute(f.sql);
      ADD_FAILURE() << "no error from " << f.sql;
    } catch (const Error& e) {
      EXPECT_EQ(e.sqlState(), f.sqlState) << f.sql << ": " << e.what();
      ASSERT_FALSE(db_->errors().empty()) << f.sql;
      EXPECT_EQ(db_->errors().front().sqlState, f.sqlState);
      EXPECT_FALSE(db_->errors().front().description.empty());
    }
  }
  // The list describes the last operation only.
  db_->execute("update Child set 备注='ok'");
  EXPECT_THAT(db_->errors(), IsEmpty());
}

TEST_P(ConnectionTest, QueryFailsWhenOpenedNotWhenRead) {
  try {
    db_->query("select * from 无此表");
    ADD_FAILURE() << "query opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.sqlState(), "S0002");
  }
  EXPECT_EQ(db_->errors().at(0).sqlState, "S0002");
}

TEST_P(ConnectionTest, UnreachableDatabaseFileIsAConnectionFailure) {
  const std::string missing = (dir() / "no such folder" / "x.db").string();
  try {
    openConnection(GetParam().connectionString(missing));
    ADD_FAILURE() << "opened " << missing;
  } catch (const Error& e) {
    EXPECT_EQ(e.sqlState(), "08001") << e.what();
  }
}

TEST_P(ConnectionTest, RowEditingBindsValues) {
  insertRow(*db_, "Child", {Value("1"), Value("O'Brien; drop table Child"), Value(true), Value(), Value(2),
                            Value(1.5), Value("")});
  insertRow(*db_, "Child", {"备注", "儿童内码", "选择"}, {Value("中文'备注"), Value("2"), Value(false)});
  EXPECT_EQ(updateRow(*db_, "Child", {"儿童内码"}, {Value("2")}, {"儿童姓名", "针次"}, {Value("王五"), Value(7)}), 1);
  EXPECT_EQ(updateRow(*db_, "Child", {"儿童内码"}, {Value("none")}, {"针次"}, {Value(1)}), 0);

  auto c = db_->query("select 儿童内码, 儿童姓名, 选择, 针次, 备注 from Child order by 儿童内码");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->text("儿童姓名"), "O'Brien; drop table Child");
  EXPECT_TRUE(c->boolean("选择"));
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->text("儿童姓名"), "王五");
  EXPECT_FALSE(c->boolean("选择"));
  EXPECT_EQ(c->integer("针次"), 7);
  EXPECT_EQ(c->text("备注"), "中文'备注");
  EXPECT_FALSE(c->next());
  c.reset();

  // A query with bound values: a value is never read as SQL, and the text
  // must be one statement.
  auto q = db_->query("select 儿童内码 from Child where 儿童姓名=? or 儿童内码 like ? order by 儿童内码",
                      {Value("O'Brien; drop table Child"), Value("none%")});
  ASSERT_TRUE(q->next());
  EXPECT_EQ(q->text("儿童内码"), "1");
  EXPECT_FALSE(q->next());
  q.reset();
  EXPECT_THROW(db_->query("select 1 where ?=1", {}), Error);

  // Without a key an update would touch every row; mismatched lists are refused before anything runs.
  EXPECT_THROW(updateRow(*db_, "Child", {}, {}, {"针次"}, {Value(1)}), Error);
  EXPECT_THROW(insertRow(*db_, "Child", {"儿童内码"}, {Value("3"), Value("x")}), Error);
  EXPECT_THROW(insertRow(*db_, "Child", {Value("3")}), Error);  // the table has more columns
}

TEST_P(ConnectionTest, TableColumnsInStoredOrder) {
  std::vector<std::string> names;
  for (const ColumnInfo& c : db_->tableColumns("child")) names.push_back(c.name);
  EXPECT_THAT(names, ElementsAre("儿童内码", "儿童姓名", "选择", "出生日期", "针次", "保偿金额", "备注"));
  try {
    db_->tableColumns("无此表");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.sqlState(), "S0002");
  }
}

// The host's connection and the exchange's own one share the file: one reads
// through an open cursor while the other writes.
TEST_P(ConnectionTest, SecondConnectionWritesWhileFirstReads) {
  db_->execute("insert into Child(儿童内码) values('1'),('2')");
  auto other = open();
  auto c = db_->query("select 儿童内码 from Child order by 儿童内码");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(other->execute("update Child set 备注='seen' where 儿童内码='2'"), 1);
  EXPECT_EQ(other->execute("insert into Child(儿童内码) values('3')"), 1);
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->text(0), "2");
  c.reset();
  auto check = db_->query("select count(*) from Child where 备注='seen' or 儿童内码='3'");
  ASSERT_TRUE(check->next());
  EXPECT_EQ(check->integer(0), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectionTest, ::testing::ValuesIn(backends()), backendName);

}  // namespace
}  // namespace casesync::db::testing
