// The statement trace: literal values masked the way the dialect finds them,
// the statement's outcome (rows, error list) written, values shown only when
// asked for, and a file that only its owner can read and that runs append to.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "db/ConfiguredConnection.h"
#include "db/StatementTrace.h"
#include "db/TracingConnection.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync::db {
namespace {

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MaskSqlValues, MasksLiteralsAndKeepsNamesAndStructure) {
  const struct {
    const char* sql;
    const char* masked;
  } cases[] = {
      {"insert into Child values('张''三', N'李四', 12, -1.5, 1e3, '2020-01-02 03:04:05')",
       "insert into Child values('?', N'?', ?, -?, ?, '?')"},
      // digits inside names, quoted names and bracketed names are no values
      {"select top 10 kv2.儿童姓名 from [Child 1] join \"t2\" on child_jj.x = 3",
       "select top ? kv2.儿童姓名 from [Child 1] join \"t2\" on child_jj.x = ?"},
      // a quote inside a name is not the start of a string
      {"update [o'k] set a = 'x' where b = ?", "update [o'k] set a = '?' where b = ?"},
      // an unclosed string hides everything after its quote
      {"where 姓名 = '王五 and 1 = 1", "where 姓名 = '?'"},
      {"select GETDATE()", "select GETDATE()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(maskSqlValues(c.sql), c.masked);
  }
}

class TracingConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::openSqliteFile(dir.file("db.sqlite"))
        ->execute("create table Child(编码 varchar(20) primary key, 姓名 varchar(20), 针次 int)");
  }
  std::string runStatements(bool showValues) {
    testsupport::openSqliteFile(dir.file("db.sqlite"))->execute("delete from Child");
    const auto file = dir.file(showValues ? "shown.trace" : "masked.trace");
    StatementTrace trace(file, showValues);
    trace.header("test");
    TracingConnection db(testsupport::openSqliteFile(dir.file("db.sqlite")), trace, "local");
    EXPECT_EQ(db.execute("insert into Child values('3201', N'张''三', 2)"), 1);
    EXPECT_EQ(db.execute("insert into Child values(?, ?, ?)", {Value("3202"), Value("李四"), Value()}), 1);
    {
      auto rows = db.query("select * from Child where 针次 >= 0 or 姓名 <> ?", {Value("赵六")});
      while (rows->next()) {
      }
    }
    EXPECT_THROW(db.execute("insert into Child values('3201', '王五', 1)"), Error);
    EXPECT_THROW(db.query("select 姓名 from Nowhere where 姓名 = '钱七'"), Error);
    return slurp(file);
  }
  testsupport::TempDir dir{"trace"};
};

TEST_F(TracingConnectionTest, MaskedTraceShowsEveryStatementItsOutcomeAndNoValue) {
  const std::string trace = runStatements(false);
  SCOPED_TRACE(trace);
  EXPECT_NE(trace.find("=== "), std::string::npos);
  EXPECT_NE(trace.find("(values masked) ==="), std::string::npos);
  EXPECT_NE(trace.find("[local] execute "), std::string::npos);
  EXPECT_NE(trace.find(" ms rows 1: insert into Child values('?', N'?', ?)\n"), std::string::npos);
  EXPECT_NE(trace.find(" ms rows 1: insert into Child values(?, ?, ?) | params (?, ?, ?)\n"), std::string::npos);
  // the query is written when its cursor closes, with the rows it read
  EXPECT_NE(trace.find("[local] query "), std::string::npos);
  EXPECT_NE(trace.find(" ms rows 2: select * from Child where 针次 >= ? or 姓名 <> ? | params (?)\n"),
            std::string::npos);
  // failures carry their error list: the duplicate key and the missing table
  EXPECT_NE(trace.find("FAILED: insert into Child values('?', '?', ?)\n    error 23000 native "), std::string::npos);
  EXPECT_NE(trace.find("FAILED: select 姓名 from Nowhere where 姓名 = '?'\n    error S0002 "), std::string::npos);
  for (const char* value : {"张", "李四", "赵六", "王五", "钱七", "3201", "3202"})
    EXPECT_EQ(trace.find(value), std::string::npos) << value;
}

TEST_F(TracingConnectionTest, ValuesAreWrittenOnlyWhenAskedFor) {
  const std::string trace = runStatements(true);
  SCOPED_TRACE(trace);
  EXPECT_NE(trace.find("(values shown) ==="), std::string::npos);
  EXPECT_NE(trace.find("insert into Child values('3201', N'张''三', 2)\n"), std::string::npos);
  EXPECT_NE(trace.find("| params ('3202', '李四', NULL)\n"), std::string::npos);
  EXPECT_NE(trace.find("| params ('赵六')\n"), std::string::npos);
}

TEST_F(TracingConnectionTest, FileIsOwnerOnlyAndRunsAppend) {
  runStatements(false);
  runStatements(false);
  const std::string trace = slurp(dir.file("masked.trace"));
  EXPECT_NE(trace.find("=== "), trace.rfind("=== ")) << "two headers, the first run kept";
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("masked.trace").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST_F(TracingConnectionTest, ConfiguredConnectionTracesItsConnectWithoutPasswordUnderItsKind) {
  StatementTrace trace(dir.file("server.trace"), false);
  ConfiguredConnection server;
  server.traceTo(&trace);
  server.setTraceLabel("KvDown");
  server.setConnectionString("Provider=SQLite;Data Source=" + dir.file("db.sqlite").string() +
                             ";Password=hunter2");
  server.get().query("select count(*) from Child")->next();
  // the same server goes on to serve the upload: the label follows
  server.setTraceLabel("KvUp");
  server.get().execute("delete from Child");
  server.close();
  server.setConnectionString("Provider=Nowhere;Password=hunter2");
  EXPECT_THROW(server.open(), Error);

  const std::string text = slurp(dir.file("server.trace"));
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("[KvDown] connect "), std::string::npos);
  EXPECT_NE(text.find("Password=***"), std::string::npos);
  EXPECT_NE(text.find("[KvDown] query "), std::string::npos);
  EXPECT_NE(text.find("[KvUp] execute "), std::string::npos);
  // one connect for both kinds while the server stayed the same, then the failed one
  EXPECT_EQ(text.find("[KvDown] connect "), text.rfind("[KvDown] connect "));
  EXPECT_EQ(text.find("[KvUp] connect "), text.rfind("[KvUp] connect "));
  EXPECT_NE(text.find("FAILED: Provider=Nowhere;Password=***\n    error 08001 "), std::string::npos);
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
}

}  // namespace
}  // namespace casesync::db
