// The wrapper that stands for a SQL Server connection without MARS: one open
// result at a time, and an open result is one not yet read to its end.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/OneResultConnection.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync::testsupport {
namespace {

TEST(OneResultConnection, RefusesEveryUseWhileAResultIsOpenAndNotAfterItEnds) {
  TempDir dir("one-result");
  OneResultConnection connection(openSqliteFile(dir.file("db.db")));
  connection.execute("create table t(a int)");
  connection.execute("insert into t values(1)");
  connection.execute("insert into t values(2)");

  auto rows = connection.query("select a from t order by a");
  ASSERT_TRUE(rows->next());
  EXPECT_TRUE(connection.resultOpen());
  for (const auto& use : std::vector<std::function<void()>>{
           [&] { connection.execute("insert into t values(3)"); },
           [&] { connection.execute("insert into t values(?)", {db::Value(3)}); },
           [&] { connection.query("select count(*) from t"); },
           [&] { connection.tableColumns("t"); }}) {
    try {
      use();
      ADD_FAILURE() << "a second statement ran while a result was open";
    } catch (const db::Error& e) {
      EXPECT_EQ(e.sqlState(), "HY000");
      EXPECT_EQ(connection.errors().front().description, "Connection is busy with results for another command");
    }
  }
  EXPECT_EQ(connection.refusals(), 4);

  // Read to its end, the result no longer holds the connection.
  ASSERT_TRUE(rows->next());
  EXPECT_FALSE(rows->next());
  EXPECT_FALSE(connection.resultOpen());
  EXPECT_EQ(connection.execute("insert into t values(3)"), 1);
  EXPECT_TRUE(connection.errors().empty());

  // Closed early, neither.
  auto first = connection.query("select a from t");
  ASSERT_TRUE(first->next());
  first.reset();
  auto count = connection.query("select count(*) from t");
  ASSERT_TRUE(count->next());
  EXPECT_EQ(count->integer(std::size_t{0}), 3);
  EXPECT_EQ(connection.refusals(), 4);
}

}  // namespace
}  // namespace casesync::testsupport
