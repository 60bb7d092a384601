/*
 * Tests for the rewriting of Oracle statements for other databases and for the token comparison.
 * rewriteOracleForSqlite turns a rownum wrapper into LIMIT and adds the missing FROM to a DELETE.
 * addDeleteFrom only adds that FROM, for MariaDB. planOracleForSqlite splits the department PL/SQL
 * block into a COUNT condition with an UPDATE branch and an INSERT branch, and throws
 * UnsupportedBlock for any other block shape. Text inside quotes is never treated as keywords.
 */
#include <gtest/gtest.h>

#include "OracleRewrite.h"
#include "TokenCheck.h"
#include "appserver/AppSrvStatements.h"

namespace casesync::appserver {
namespace {

TEST(OracleRewrite, StatementsBecomeSqlite) {
  struct Case {
    const char* oracle;
    const char* sqlite;
  };
  // In the third case "ROWNUM < 10" becomes LIMIT 9, because a strict less-than keeps rows 1 to 9;
  // the trailing semicolon is dropped as well.
  const Case cases[] = {
      // The download page: the inner query keeps its ORDER BY and gets the limit.
      {"SELECT * FROM (SELECT * FROM Child WHERE  ((现位置 like '44190100%') or (原位置 like '44190100%')) and "
       "(上传时间>'2024-01-02 03:04:05') AND 儿童内码>'17'  ORDER BY 儿童内码) WHERE rownum<=100 ",
       "SELECT * FROM Child WHERE  ((现位置 like '44190100%') or (原位置 like '44190100%')) and "
       "(上传时间>'2024-01-02 03:04:05') AND 儿童内码>'17'  ORDER BY 儿童内码 LIMIT 100"},
      {"SELECT 儿童内码 FROM Child WHERE rownum<=5", "SELECT 儿童内码 FROM Child LIMIT 5"},
      {"select * from child where ROWNUM < 10;", "select * from child LIMIT 9"},
      {"DELETE CHILD WHERE 儿童内码 IN('1','2')", "DELETE FROM CHILD WHERE 儿童内码 IN('1','2')"},
      {"delete from Child where 儿童内码='1'", "delete from Child where 儿童内码='1'"},
      // Inside quotes nothing is a keyword.
      {"SELECT * FROM Child WHERE 备注='x WHERE rownum<=1'", "SELECT * FROM Child WHERE 备注='x WHERE rownum<=1'"},
      {"DELETE 'Child'", "DELETE 'Child'"},
      // A rownum condition among others is outside the subset and left for the database to refuse.
      {"SELECT * FROM Child WHERE a=1 AND rownum<=3", "SELECT * FROM Child WHERE a=1 AND rownum<=3"},
  };
  // Streaming the Oracle text makes a failing expectation name its case.
  for (const auto& c : cases) EXPECT_EQ(rewriteOracleForSqlite(c.oracle), c.sqlite) << c.oracle;
}

TEST(OracleRewrite, MariaDbGetsOnlyTheFromOfADelete) {
  // Only a DELETE without FROM changes. A rownum wrapper, a DELETE inside a DECLARE block and
  // DELETE text inside a literal all pass through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"DELETE Child WHERE 儿童内码 IN('1','2')", "DELETE FROM Child WHERE 儿童内码 IN('1','2')"},
      {"delete from Child where 儿童内码='1'", "delete from Child where 儿童内码='1'"},
      {"SELECT * FROM (SELECT * FROM Child ORDER BY 儿童内码) WHERE rownum<=100 ",
       "SELECT * FROM (SELECT * FROM Child ORDER BY 儿童内码) WHERE rownum<=100 "},
      {"DECLARE n Integer; BEGIN DELETE x WHERE a=1; END;", "DECLARE n Integer; BEGIN DELETE x WHERE a=1; END;"},
      {"UPDATE Child SET 备注='DELETE Child WHERE' WHERE 儿童内码='1'",
       "UPDATE Child SET 备注='DELETE Child WHERE' WHERE 儿童内码='1'"},
  };
  for (const auto& [oracle, mariaDb] : cases) EXPECT_EQ(addDeleteFrom(oracle), mariaDb) << oracle;
}

TEST(OracleRewrite, DepartmentBlockBecomesConditionAndBranches) {
  // The block exactly as the upload builds it (tabs included), for a unit
  // code whose apostrophe and block keywords must stay inside the literal.
  const std::string uc = "44''; END IF; END;";
  // 150 is the transfer count; it shows up as '150' in both the UPDATE and the INSERT.
  auto steps = planOracleForSqlite(departmentBlock("44'; END IF; END;", 150));
  ASSERT_EQ(steps.size(), 1u);
  // The COUNT is wrapped in CASE so the condition yields exactly 1 or 0. With 1 the UPDATE of the
  // existing department applies; with 0 the INSERT in otherwise applies.
  EXPECT_EQ(steps[0].condition,
            "SELECT CASE WHEN ((SELECT COUNT(*) FROM department WHERE  基本编码= '" + uc + "'))>0 THEN 1 ELSE 0 END");
  EXPECT_EQ(steps[0].statements, std::vector<std::string>{"UPDATE  department SET 传输情况 ='150',       状态 = 'F' "
                                                          "WHERE 基本编码= '" + uc + "'"});
  EXPECT_EQ(steps[0].otherwise,
            std::vector<std::string>{"INSERT INTO department(基本编码,现在编码,传输情况,状态) VALUES ('" + uc + "','" +
                                     uc + "','150','F')"});
}

TEST(OracleRewrite, PlainCommandIsOneUnconditionalStep) {
  auto steps = planOracleForSqlite("DELETE CHILD WHERE 儿童内码 IN('1')");
  ASSERT_EQ(steps.size(), 1u);
  // An empty condition marks a step that has no branch.
  EXPECT_TRUE(steps[0].condition.empty());
  EXPECT_EQ(steps[0].statements, std::vector<std::string>{"DELETE FROM CHILD WHERE 儿童内码 IN('1')"});
}

TEST(OracleRewrite, BlocksOutsideTheSubsetAreRefused) {
  // Refused shapes: a nested IF, an ELSIF, an IF with no SELECT INTO before it, a block with no
  // END, and a SELECT INTO whose text ends before its ";".
  for (const char* block : {
           "DECLARE n Integer; BEGIN SELECT COUNT(*) INTO n FROM t; IF n>0 THEN IF n>1 THEN DELETE t; END IF; END IF; END;",
           "DECLARE n Integer; BEGIN SELECT COUNT(*) INTO n FROM t; IF n>0 THEN DELETE t; ELSIF n<0 THEN DELETE t; END IF; END;",
           "DECLARE n Integer; BEGIN IF n>0 THEN DELETE t; END IF; END;",
           "DECLARE n Integer; BEGIN DELETE t;",
           // A SELECT … INTO without its ";" once read past the end of the text (found by fuzzing).
           "DECLARE n Integer; BEGIN SELECT COUNT(*) INTO n FROM department WHERE x",
       })
    EXPECT_THROW(planOracleForSqlite(block), UnsupportedBlock) << block;
}

TEST(TokenCheck, EqualOnlyForTheSameText) {
  EXPECT_TRUE(tokensEqual("s3cret", "s3cret"));
  // The wrong tokens differ by being empty, one character shorter, one character longer, by case
  // and by the first character.
  for (const char* wrong : {"", "s3cre", "s3cret!", "S3cret", "x3cret"}) EXPECT_FALSE(tokensEqual(wrong, "s3cret"));
  // Two empty tokens count as equal.
  EXPECT_TRUE(tokensEqual("", ""));
}

}  // namespace
}  // namespace casesync::appserver
