// The rewriter's text-level promises: what it must leave alone, and how it
// splits batches. What the rewritten statements do is checked on real
// databases in tsql_forms_test.cpp.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/Error.h"
#include "db/TsqlDialect.h"

namespace casesync::db {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Quoted text, comments and identifiers in any script reach SQLite byte for
// byte, even when they spell a form the rewriter would otherwise change.
TEST(TsqlRewrite, LeavesQuotedTextCommentsAndNamesAlone) {
  const char* untouched[] = {
      "select 'select top 5 * from t with(index(x))', 'GETDATE() len(x) CONVERT(a,b,21)' from t",
      "update Child set 备注='O''Brien + ''x''',儿童姓名='张三' where 儿童内码='12'",
      "select a from t -- select top 5 'x' + 'y' getdate()\n where b = 1",
      "select a /* top 5 with(index(ix)) + len( */ from t",
      "select [len], \"top\", 传输情况 from 中文表 where 名称='sysobjects' and 备注 = 'a''+''b'",
      "select 现位置, 原位置 from Child where 接种疫苗 like '%'''",
      "insert into t values('END ELSE BEGIN IF (', 'x'';--')",
  };
  for (const char* sql : untouched) EXPECT_EQ(rewriteTsqlForSqlite(sql), sql);
}

TEST(TsqlRewrite, NationalLiteralsLoseOnlyTheirPrefix) {
  EXPECT_EQ(rewriteTsqlForSqlite("select N'中''文', n'x'"), "select '中''文', 'x'");
}

// SQLite stops reading a statement at a NUL byte; inside a literal the byte
// is spelt out instead, so the statement stays whole.
TEST(TsqlRewrite, NulBytesInsideLiteralsBecomeChar0) {
  using namespace std::string_literals;
  EXPECT_EQ(rewriteTsqlForSqlite("update t set a='x\0y''z\0', b=N'\0' where c='d'"s),
            "update t set a=('x'||char(0)||'y''z'||char(0)||''), b=(''||char(0)||'') where c='d'");
}

// The Parts' IF batches, in the blank and the tab layouts they are built with.
TEST(TsqlPlan, SplitsConditionalBatchesIntoConditionAndBranches) {
  auto plan = planTsqlForSqlite(
      "IF (SELECT COUNT(*) FROM Child WHERE 儿童内码 = 'a''b')>0  BEGIN    UPDATE Child SET 儿童姓名 = 'END' WHERE "
      "儿童内码 = 'a''b' END ELSE  BEGIN   INSERT INTO Child VALUES('a''b','x') END");
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].condition,
            "SELECT CASE WHEN (SELECT COUNT(*) FROM Child WHERE 儿童内码 = 'a''b')>0 THEN 1 ELSE 0 END");
  EXPECT_THAT(plan[0].statements, ElementsAre("UPDATE Child SET 儿童姓名 = 'END' WHERE 儿童内码 = 'a''b'"));
  EXPECT_THAT(plan[0].otherwise, ElementsAre("INSERT INTO Child VALUES('a''b','x')"));

  auto tabbed = planTsqlForSqlite(
      "IF (SELECT COUNT(*) FROM  Rqbz WHERE 日期标志='ChildDown')>0  BEGIN      UPDATE Rqbz SET 发生日期='d' WHERE "
      "日期标志='ChildDown'  END   ELSE   BEGIN  \tINSERT INTO Rqbz(日期标志) VALUES('ChildDown') END ");
  ASSERT_EQ(tabbed.size(), 1u);
  EXPECT_THAT(tabbed[0].statements, ElementsAre("UPDATE Rqbz SET 发生日期='d' WHERE 日期标志='ChildDown'"));
  EXPECT_THAT(tabbed[0].otherwise, ElementsAre("INSERT INTO Rqbz(日期标志) VALUES('ChildDown')"));
}

TEST(TsqlPlan, ConditionalBatchWithoutElseOrBlocks) {
  auto plan = planTsqlForSqlite("IF EXISTS (SELECT * FROM t WHERE a=1) UPDATE t SET b=CASE WHEN b=1 THEN 2 END");
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].condition, "SELECT CASE WHEN EXISTS (SELECT * FROM t WHERE a=1) THEN 1 ELSE 0 END");
  EXPECT_THAT(plan[0].statements, ElementsAre("UPDATE t SET b=CASE WHEN b=1 THEN 2 END"));
  EXPECT_THAT(plan[0].otherwise, IsEmpty());
}

// T-SQL runs statements that follow each other without ";"; SQLite needs them apart.
TEST(TsqlPlan, SplitsStatementsAtStatementKeywords) {
  auto plan = planTsqlForSqlite(
      "update a set x=1 update b set y=2; insert into c select * from d union select * from e "
      "delete from f create table g(h int, constraint k foreign key(h) references i on delete cascade)");
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_THAT(plan[0].statements,
              ElementsAre("update a set x=1", "update b set y=2", "insert into c select * from d union select * from e",
                          "delete from f",
                          "create table g(h int, constraint k foreign key(h) references i on delete cascade)"));
}

TEST(TsqlPlan, RejectsWhatItCannotRunFaithfully) {
  const char* rejected[] = {
      "IF (SELECT 1)>0 BEGIN IF (SELECT 2)>0 UPDATE t SET a=1 END",  // nested IF
      "IF (SELECT 1)>0 BEGIN UPDATE t SET a=1",                        // BEGIN without END
      "IF (SELECT 1)>0",                                               // nothing to run
  };
  for (const char* sql : rejected) {
    try {
      planTsqlForSqlite(sql);
      ADD_FAILURE() << "accepted: " << sql;
    } catch (const Error& e) {
      EXPECT_EQ(e.sqlState(), "42000") << sql;
    }
  }
  // An IF batch is no single SQLite statement.
  EXPECT_THROW(rewriteTsqlForSqlite("IF (SELECT 1)>0 UPDATE t SET a=1"), Error);
}

}  // namespace
}  // namespace casesync::db
