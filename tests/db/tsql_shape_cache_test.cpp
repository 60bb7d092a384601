// The rewrite kept per statement shape must give, for every statement of a
// shape seen before, exactly what the full rewrite gives: literals spliced
// back byte for byte, and texts whose rewrite reads a literal's value never
// served from a rewrite made for another value.

#include <gtest/gtest.h>

#include <string>

#include "db/Error.h"
#include "db/TsqlDialect.h"

namespace casesync::db {
namespace {

using namespace std::string_literals;

void expectSamePlan(const std::vector<SqliteStep>& got, const std::vector<SqliteStep>& want, const std::string& sql) {
  ASSERT_EQ(got.size(), want.size()) << sql;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].condition, want[i].condition) << sql;
    EXPECT_EQ(got[i].statements, want[i].statements) << sql;
    EXPECT_EQ(got[i].otherwise, want[i].otherwise) << sql;
  }
}

// Each pair: a statement that teaches the cache a shape, then one of the same
// shape (or one the cache must not mistake for it) with other literals.
TEST(TsqlShapeCache, SecondStatementOfAShapeGetsItsOwnLiteralsBack) {
  const std::pair<std::string, std::string> cases[] = {
      {"update Child set 备注='x' where 儿童内码='1'", "update Child set 备注='O''Brien ''+'' x' where 儿童内码='--'"},
      {"update t set a='a' where b='b'", "update t set a='\xb2\xe2\xca\xd4\x5c' where b='\xff\xfe\x80'"},
      {"select N'a', 'b'", "select 'c', N'中''文'"},
      {"update t set a='x'", "update t set a='x\0y'"s},
      {"update t set a='x\0y'"s, "update t set a='x'"},
      {"update t set a='x'", "update t set a='\x01" "0\x03'"},
      {"select getdate() from [a\x01" "0\x03] where b='x'", "select getdate() from [a\x01" "0\x03] where b='y'"},
      {"select getdate() from t where b='\x01" "0\x03'", "select getdate() from t where b='\x01" "1\x03'"},
      {"select top 5 a from t where b='x' order by a", "select top 100 a from t where b='y' order by a"},
      {"select top 5 a from t union select top 7 a from u", "select top 6 a from t union select top 8 a from u"},
      {"select convert(varchar(8), getdate(), 999)", "select convert(varchar(8), getdate(), 120)"},
      {"select convert(char(10), getdate(), 120)", "select convert(char(30), getdate(), 112)"},
      {"select convert(varchar(8), a) from t where b=1", "select convert(varchar(20), a) from t where b=2"},
      {"select 'a' + b from t", "select 1 + b from t"},
      {"select a + 1 from t where c=-5", "select a + 2.5e3 from t where c=-7"},
      {"select len('abc ') from t where x=N'y'", "select len('') from t where x=N''''"},
      {"select a from t where b='x' -- 'note'", "select a from t where b='y' -- 'note'"},
      {"select a from t where b='x' -- 'note'", "select a from t where b='x' -- 'other'"},
      {"select 'abc", "select 'x''y"},
      {"select getdate(), isnull(a, 'x') from sysobjects where name='t'",
       "select getdate(), isnull(a, '') from sysobjects where name='u'"},
      {"IF (SELECT COUNT(*) FROM Child WHERE 儿童内码='a')>0 BEGIN UPDATE Child SET 儿童姓名='b' WHERE 儿童内码='a' "
       "END ELSE BEGIN INSERT INTO Child(儿童内码, 儿童姓名) VALUES('a', 'b') END",
       "IF (SELECT COUNT(*) FROM Child WHERE 儿童内码='END ELSE')>0 BEGIN UPDATE Child SET 儿童姓名='BEGIN' WHERE "
       "儿童内码='END ELSE' END ELSE BEGIN INSERT INTO Child(儿童内码, 儿童姓名) VALUES('END ELSE', 'IF') END"},
      {"update a set x=1 update b set y='2'", "update a set x=3 update b set y='4'; delete from c where z=5"},
      // Texts with nothing to rewrite keep one shape however their lists vary.
      {"IF (SELECT COUNT(*) FROM Child WHERE 儿童内码 = '1')>0  BEGIN   UPDATE Child SET a = 'x',b= 2 WHERE 儿童内码 = "
       "'1' END ELSE  BEGIN   INSERT INTO Child VALUES('1','x') END",
       "IF (SELECT COUNT(*) FROM Child WHERE 儿童内码 = 'e''nd')>0  BEGIN   UPDATE Child SET c = 'END ELSE' WHERE "
       "儿童内码 = 'e''nd' END ELSE  BEGIN   INSERT INTO Child VALUES('e''nd','(', ')','select') END"},
      {"update t set a=case when b=1 then 'x' end where c in (select d from e union select f from g)",
       "update t set a=case when b=2 then 'y' else 'z' end, q=(1) where c in (select d from e)"},
      {"select a from t union all select b from u; update v set w=1",
       "select a, b from t where c = ')' union all select b, c from u; update v set w=(2), x='3'"},
      {"insert into t select a from u", "insert into t(a, b) select a, (b) from u where c=1"},
      // Batches of a kept shape are looked up from their bytes alone; the
      // cut must be the lexer's, or another batch would borrow this plan.
      {"IF (SELECT COUNT(*) FROM Child WHERE a='1')>0\tBEGIN\n UPDATE Child SET b= 2, c = 'x' WHERE a='1' END ELSE BEGIN "
       "INSERT INTO Child VALUES('1',2) END",
       "IF (SELECT COUNT(*) FROM Child WHERE a='end')>0\tBEGIN\n UPDATE Child SET b= 1e+5, [c end]]= \"d\"\"e\" WHERE "
       "a='end' END ELSE BEGIN INSERT INTO Child VALUES('end',.5) END"},
      {"update t set a=1 where b=2; update u set c=3", "update t set 儿end=1 where b=2 ;update u set c=3"},
      {"update t set a=1 where b=2; update u set c=3", "update t set a=1 where b=2 update u set c=3"},
      {"select a from t where b in (1, 2) and c=1", "select a from t where b in (1, 2) and c=(1"},
      {"IF (SELECT COUNT(*) FROM t WHERE a='1')>0 BEGIN update t set b=1 END",
       "IF (SELECT COUNT(*) FROM t WHERE a='1')>0 BEGIN update t set b=x1end END"},
      {"update t set a=(1", "update t set a=(1, (select 2 from u)"},
      {"update t set a=1)", "update t set a=1) where b=')'"},
  };
  for (const auto& [teach, sql] : cases) {
    // A shape is kept from its second statement on.
    planTsqlForSqlite(teach);
    planTsqlForSqlite(teach);
    expectSamePlan(planTsqlForSqlite(sql), planTsqlForSqliteUncached(sql), sql);
    expectSamePlan(planTsqlForSqlite(teach), planTsqlForSqliteUncached(teach), teach);
  }
}

// Single statements are planned without tokenising when nothing in them
// could be rewritten; a word that only looks like a keyword (in a value, in
// a longer name) must send the text down the full planner, never past it.
TEST(TsqlShapeCache, PlainStatementsPlanAsTheFullPlannerDoes) {
  const std::string cases[] = {
      "  select * from Child where 儿童内码='320102010001'\r\n",
      "insert into child values('a',NULL,1,'2024-05-01 08:00','O''Neil -- not a comment')",
      "update child set 儿童姓名='top',备注='1+1' where 儿童内码='x'",
      "delete from child_jj where 儿童内码 = N'x'",
      "delete from child_jj where 儿童内码 = 'x'; delete from t",
      "update t set a='x' where b in (select c from u)",
      "select a from t where b='if' and c='end'",
      "select lengthy, topmost, 儿top from t",
      "select a from t -- trailing",
      "select a /* c */ from t",
      "select a from t where b=1)",
      "update t set a=(1",
      "select\ta\nfrom t",
      "Update Rqbz set 发生日期='2024-05-01',最新下载='1' where 日期标志='ChildDown'",
      "begin tran",
      "selectx from t",
      "update child set 儿童姓名儿童姓名儿童姓名=len(x) where 儿童内码儿童内码='1'",
      "select [top] from \"with\" where a='x'",
      "select a from t where b='it''s; fine -- really' and c=\"d\"\"+\"",
      "insert into child values('a'\n,n'b')",
      "select a from [t]]+x]",
      "update t set a='x\0y'"s,
      "'select' from t",
      "",
      "   ",
  };
  for (const std::string& sql : cases) {
    std::vector<SqliteStep> want;
    try {
      want = planTsqlForSqliteUncached(sql);
    } catch (const Error&) {
      EXPECT_THROW(planTsqlForSqlite(sql), Error) << sql;
      continue;
    }
    expectSamePlan(planTsqlForSqlite(sql), want, sql);
  }
}

TEST(TsqlShapeCache, BatchesItCannotRunFailEveryTime) {
  for (const char* sql : {"IF (select 1)=1 BEGIN update t set a='x'", "IF (select 1)=1 BEGIN update t set a='y'"})
    EXPECT_THROW(planTsqlForSqlite(sql), Error) << sql;
}

// More shapes than the cache keeps: the oldest are dropped, never confused.
TEST(TsqlShapeCache, StaysRightPastItsBound) {
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 600; ++i) {
      const std::string sql = "select top " + std::to_string(round + 1) + " a from t" + std::to_string(i) +
                              " where b='" + std::to_string(i * round) + "'";
      ASSERT_EQ(rewriteTsqlForSqlite(sql), "select a from t" + std::to_string(i) + " where b='" +
                                               std::to_string(i * round) + "' LIMIT " + std::to_string(round + 1));
    }
}

}  // namespace
}  // namespace casesync::db
