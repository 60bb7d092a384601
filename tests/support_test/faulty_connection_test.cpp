/*
 * Tests the fault-injecting wrapper over a FakeConnection. The tests cover which statements a rule
 * picks by pattern and match count, and the error it throws and exposes through errors(). They
 * also check which statements still reach the inner connection, and how a lost line and an
 * affected-row override behave. The last test places a RecordingConnection outside the wrapper and
 * checks the recorded texts and the look-ups over them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/FaultyConnection.h"
#include "support/RecordingConnection.h"
#include "support_test/FakeConnection.h"

namespace casesync::testsupport {
namespace {

using Records = std::vector<db::ErrorRecord>;

// Flattens each record into one comparable string that also prints readably on mismatch. For
// example, {"01000","The statement has been terminated.",3621} becomes "01000|The statement has
// been terminated.|3621;".
std::string flatten(const Records& records) {
  std::string out;
  for (const auto& r : records) out += r.sqlState + "|" + r.description + "|" + std::to_string(r.nativeError) + ";";
  return out;
}

// Runs the statement and returns the thrown error's records, or nullopt when it succeeded.
template <class F>
std::optional<Records> failureOf(F&& statement) {
  try {
    statement();
  } catch (const db::Error& e) {
    return e.records();
  }
  return std::nullopt;
}

class FaultyConnectionTest : public ::testing::Test {
 protected:
  FakeConnection inner;
  // Declared after inner, so inner is built first and destroyed last, outliving the wrapper that
  // refers to it.
  FaultyConnection faulty{inner};
};

TEST_F(FaultyConnectionTest, FailsOnlyTheNthMatchWithTheWholeListAndKeepsItFromTheServer) {
  const Records list = {serverErrors::columnMismatch(), {"01000", "The statement has been terminated.", 3621}};
  // The count 2 refers to matching statements only, so the non-matching update between the inserts
  // leaves the count unchanged.
  faulty.failNth("insert into child", 2, list);

  faulty.execute("insert into child values('1')");
  faulty.execute("update child set 儿童姓名='a'");  // does not match, does not count
  try {
    faulty.execute("insert into child values('2')");
    FAIL() << "the second matching insert should fail";
  } catch (const db::Error& e) {
    EXPECT_EQ(flatten(e.records()), flatten(list));
    // what() carries the first record's description, and sqlState() that record's state.
    EXPECT_STREQ(e.what(), list.front().description.c_str());
    EXPECT_EQ(e.sqlState(), "21S01");
  }
  EXPECT_EQ(flatten(faulty.errors()), flatten(list)) << "the list stays readable until the next operation";

  faulty.execute("insert into child values('3')");
  EXPECT_TRUE(faulty.errors().empty()) << "the next operation clears the injected list";
  // The rejected second insert never reached the inner connection.
  EXPECT_EQ(inner.reached, (std::vector<std::string>{"insert into child values('1')", "update child set 儿童姓名='a'",
                                                     "insert into child values('3')"}));
  EXPECT_EQ(faulty.faultsInjected(), 1);
}

TEST_F(FaultyConnectionTest, QueriesCountAndRegexPatternsTellSimilarStatementsApart) {
  faulty.failNth(StatementPattern::regex("^select \\* from child_jj where"), 1, {serverErrors::missingTable("child_jj")});

  // The regex requires "child_jj where" right after "from", so this child query passes. The plain
  // substring "from child" would have caught both queries.
  EXPECT_NO_THROW(faulty.query("select * from child where 儿童内码 = '1'"));
  auto records = failureOf([&] { faulty.query("select * from child_jj where 儿童内码 = '1'"); });
  ASSERT_TRUE(records);
  EXPECT_EQ(records->front().sqlState, "S0002");
  // Only the passing query reached the inner connection; the failed one was stopped by the
  // wrapper.
  EXPECT_EQ(inner.reached.size(), 1u);
}

TEST_F(FaultyConnectionTest, EmptyListReproducesAProviderThatRaisesWithoutErrors) {
  // No records plus an explicit message: what() returns the message and sqlState() is empty.
  faulty.failNth("delete from child", 1, {}, "Errors occurred");
  try {
    faulty.execute("delete from child where 儿童内码='1'");
    FAIL();
  } catch (const db::Error& e) {
    EXPECT_STREQ(e.what(), "Errors occurred");
    EXPECT_TRUE(e.records().empty());
    EXPECT_EQ(e.sqlState(), "");
  }
  EXPECT_TRUE(faulty.errors().empty());
}

TEST_F(FaultyConnectionTest, FailFromKeepsFailingAndFirstAddedRuleWinsWhenTwoFire) {
  // From the second statement containing "child" onward, every match fails. The insert below is
  // match 1 and passes; the update is match 2 for this rule and match 1 for the next.
  faulty.failFrom("child", 2, {serverErrors::syntaxError("x")});
  faulty.failNth("update child", 1, {serverErrors::duplicateKey("Child")});

  EXPECT_FALSE(failureOf([&] { faulty.execute("insert into child values('1')"); }));
  // Both rules fire on this statement; the earlier one decides the error.
  auto both = failureOf([&] { faulty.execute("update child set 选择=1"); });
  ASSERT_TRUE(both);
  EXPECT_EQ(both->front().sqlState, "42000");
  // The delete is a third match, so failFrom keeps failing it after the nth.
  auto later = failureOf([&] { faulty.execute("delete from child"); });
  ASSERT_TRUE(later);
  EXPECT_EQ(later->front().sqlState, "42000");
  EXPECT_EQ(inner.reached, std::vector<std::string>{"insert into child values('1')"});
}

TEST_F(FaultyConnectionTest, LostConnectionStaysLostForEveryOperation) {
  faulty.loseConnectionAt("insert into child", 1);
  faulty.execute("delete from child where 儿童内码='1'");
  ASSERT_TRUE(faulty.isConnected());

  auto first = failureOf([&] { faulty.execute("insert into child values('1')"); });
  ASSERT_TRUE(first);
  EXPECT_EQ(first->front().sqlState, "08S01");
  EXPECT_FALSE(faulty.isConnected());
  EXPECT_TRUE(faulty.lost());

  // Every kind of operation fails with the link-failure record, whether or not it matches the
  // rule, and errors() mirrors each thrown list.
  for (auto op : std::vector<std::function<void()>>{
           [&] { faulty.execute("select 1"); }, [&] { faulty.execute("update child set a=?", {db::Value(1)}); },
           [&] { faulty.query("select * from child"); }, [&] { faulty.tableColumns("Child"); }}) {
    auto records = failureOf(op);
    ASSERT_TRUE(records);
    EXPECT_EQ(flatten(*records), flatten({serverErrors::linkFailure()}));
    EXPECT_EQ(flatten(faulty.errors()), flatten(*records));
  }
  EXPECT_EQ(inner.reached, std::vector<std::string>{"delete from child where 儿童内码='1'"});
  EXPECT_TRUE(inner.connected) << "only the wrapper's view of the line is lost";
}

TEST_F(FaultyConnectionTest, AffectedRowsOverrideRunsTheStatementButReportsTheGivenCount) {
  faulty.overrideAffectedRows("update child", 1, 0);
  // The query text contains the pattern, but this rule counts only execute calls.
  faulty.query("select * from child where update child");  // queries do not count for this rule
  EXPECT_EQ(faulty.execute("update child set 数据状态='F'"), 0);
  // Only the first matching execute reports the overridden 0. The second returns the fake's real
  // count of 1.
  EXPECT_EQ(faulty.execute("update child set 数据状态='F'"), 1);
  EXPECT_EQ(inner.reached.size(), 3u);
}

TEST(FaultyAndRecordingConnection, RecordingOutsideKeepsTheRejectedStatementVerbatim) {
  FakeConnection inner;
  auto faulty = std::make_unique<FaultyConnection>(inner);
  FaultyConnection& faults = *faulty;
  // faults keeps a reference taken before ownership moves into recording, so the rules can still
  // be set after the move.
  RecordingConnection recording(std::move(faulty));
  faults.failNth("insert into child", 1, {serverErrors::columnMismatch()});

  // Trailing blanks, a doubled apostrophe, CR LF and Chinese must survive untouched.
  const std::string update = "update child set 疫苗批号='2023''01\r\n',备注='' where 儿童内码='1' ";
  const std::string insert = "insert into child values('1',  'x')";
  recording.execute(update);
  // Recording sits outside the faulty wrapper, so it keeps the insert even though the wrapper
  // rejects it.
  EXPECT_THROW(recording.execute(insert), db::Error);
  EXPECT_EQ(flatten(recording.errors()), flatten({serverErrors::columnMismatch()})) << "errors() passes through";
  recording.query("select * from child_jj where 儿童内码 = '1'");
  recording.execute("insert into child_jj values(?,?)", {db::Value("1"), db::Value()});

  EXPECT_EQ(recording.texts(), (std::vector<std::string>{update, insert, "select * from child_jj where 儿童内码 = '1'",
                                                         "insert into child_jj values(?,?)"}));
  EXPECT_EQ(recording.statements()[2].kind, RecordedStatement::Kind::Query);
  EXPECT_EQ(recording.statements()[3].params, (std::vector<db::Value>{db::Value("1"), db::Value()}));
  // Matching is by substring, so the child_jj insert matches "insert into child" too.
  EXPECT_EQ(recording.matching("insert into child"),
            (std::vector<std::string>{insert, "insert into child_jj values(?,?)"}));
  EXPECT_EQ(recording.indexOf("insert into child"), 1u);
  // Indexes are zero-based; the second argument picks the nth occurrence, so 2 finds the child_jj
  // insert at index 3.
  EXPECT_EQ(recording.indexOf("insert into child", 2), 3u);
  EXPECT_EQ(recording.indexOf("delete"), std::nullopt);

  recording.clear();
  EXPECT_TRUE(recording.texts().empty());
  // clear() empties only the recording. The inner connection still holds the update, the query and
  // the child_jj insert.
  EXPECT_EQ(inner.reached.size(), 3u);
}

}  // namespace
}  // namespace casesync::testsupport
