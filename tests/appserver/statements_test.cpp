// Values that come from the server or the host end up inside the local
// statements only as literals: a hostile identifier changes nothing.
#include <gtest/gtest.h>

#include "appserver/AppSrvStatements.h"
#include "appserver/CaseIdentifier.h"
#include "fixtures/Schema.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync::appserver {
namespace {

// The hostile value "0' OR '1'='1" would match every row if it were spliced in unquoted. Kept as a
// literal, it changes 0 rows and finds none, while the real identifiers '1' and '2' each hit
// exactly one row.
TEST(AppSrvStatements, IdentifiersFromTheServerStayInsideTheirLiterals) {
  testsupport::TempDir dir("statements");
  auto local = testsupport::openSqliteFile(dir.file("local.db"));
  fixtures::createLocalSchema(*local);
  local->execute("INSERT INTO Child(儿童内码, 数据状态, 上传标志) VALUES('1', 'T', '0')");
  local->execute("INSERT INTO Child(儿童内码, 数据状态, 上传标志) VALUES('2', 'D', '1')");

  const std::string hostile = "0' OR '1'='1";
  EXPECT_EQ(local->execute(markUploadedStatement(hostile)), 0);
  EXPECT_EQ(local->execute(markDeleteSettledStatement(hostile)), 0);
  EXPECT_FALSE(local->query(localCaseQuery(hostile))->next());
  EXPECT_FALSE(local->query(uploadBatchQuery(100, "9' OR '1'='1"))->next());
  EXPECT_EQ(local->execute(markUploadedStatement("1")), 1);
  EXPECT_EQ(local->execute(markDeleteSettledStatement("2")), 1);
}

TEST(CaseIdentifier, WholeNumbersWithinSixtyFourBits) {
  for (const char* ok : {"1", "320102201901010011", " 42", "+7", "-9223372036854775808", "9223372036854775807",
                         "$7FFFFFFFFFFFFFFF", "0x1f"})
    EXPECT_TRUE(convertsToInt64(ok)) << ok;
  // Accepted forms include leading spaces, a sign, "$" or "0x" hex, and the exact int64 limits.
  // Rejected are a trailing space, a value one past either limit, decimals, quotes and fullwidth
  // digits.
  for (const char* bad : {"", " ", "12A", "1 ", "9223372036854775808", "-9223372036854775809", "1.0", "$", "0x",
                          "'1'", "１２"})
    EXPECT_FALSE(convertsToInt64(bad)) << bad;
}

}  // namespace
}  // namespace casesync::appserver
