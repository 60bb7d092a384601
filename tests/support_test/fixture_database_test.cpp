#include <gtest/gtest.h>

#include "fixtures/CaseWriter.h"
#include "fixtures/ChildColumns.h"
#include "fixtures/SampleDatabases.h"
#include "fixtures/Schema.h"
#include "support/FaultyConnection.h"
#include "support/RecordingConnection.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync::fixtures {
namespace {

using testsupport::openSqliteFile;
using testsupport::TempDir;

std::vector<std::string> names(const std::vector<db::ColumnInfo>& columns) {
  std::vector<std::string> out;
  for (const auto& c : columns) out.push_back(c.name);
  return out;
}

std::int64_t count(db::Connection& connection, const std::string& sql) {
  auto cursor = connection.query(sql);
  return cursor->next() ? cursor->integer(std::size_t{0}) : -1;
}

TEST(FixtureSchema, LocalAndServerShareChildColumnsInOneOrderWithTheirTypes) {
  TempDir dir("schema");
  auto local = openSqliteFile(dir.file("local.db"));
  auto server = openSqliteFile(dir.file("server.db"));
  createLocalSchema(*local);
  createServerSchema(*server);

  auto localChild = local->tableColumns("Child");
  EXPECT_EQ(names(localChild), childColumns());
  EXPECT_EQ(names(server->tableColumns("Child")), childColumns());
  EXPECT_EQ(names(local->tableColumns("child_jj")), names(server->tableColumns("child_jj")));
  EXPECT_EQ(localChild[childColumnIndex("选择")].type, db::ColumnType::Boolean);
  EXPECT_EQ(localChild[childColumnIndex("上传时间")].type, db::ColumnType::DateTime);
  EXPECT_EQ(localChild[childColumnIndex("儿童内码")].type, db::ColumnType::Text);
  // The download decides on index hints by this look-up.
  EXPECT_EQ(count(*server, "select count(*) from sysindexes where name='ix_NowPos'"), 1);
  EXPECT_EQ(count(*local, "select count(*) from sysindexes where name='ix_NowPos'"), 0);
}

TEST(FixtureSchema, GeneratedCasesReadBackExactlyAsGenerated) {
  TempDir dir("roundtrip");
  auto local = openSqliteFile(dir.file("local.db"));
  createLocalSchema(*local);
  auto cases = CaseGenerator().generate(300);
  insertCases(*local, cases);

  auto cursor = local->query("select * from Child order by 儿童内码");
  std::size_t row = 0, childJJ = 0;
  while (cursor->next()) {
    ASSERT_LT(row, cases.size());
    const GeneratedCase& c = cases[row++];
    childJJ += c.childJJ.size();
    for (std::size_t i = 0; i < c.child.size(); ++i) {
      // Apostrophes, CR LF, Chinese text, empty texts and NULLs all survive.
      EXPECT_EQ(cursor->isNull(i), c.child[i].isNull()) << c.text("儿童内码") << " " << childColumns()[i];
      EXPECT_EQ(cursor->text(i), c.child[i].toText()) << c.text("儿童内码") << " " << childColumns()[i];
    }
  }
  EXPECT_EQ(row, cases.size());
  EXPECT_EQ(count(*local, "select count(*) from child_jj"), static_cast<std::int64_t>(childJJ));
}

TEST(FixtureSchema, AFailedBulkInsertThroughTheWrappersLeavesNothingBehind) {
  TempDir dir("rollback");
  auto real = openSqliteFile(dir.file("local.db"));
  createLocalSchema(*real);
  testsupport::FaultyConnection faulty(*real);
  testsupport::RecordingConnection recording(faulty);
  faulty.failNth(testsupport::StatementPattern::regex(R"(INTO\s+"?Child"?[\s(])"), 5,
                 {testsupport::serverErrors::duplicateKey("Child")});

  EXPECT_THROW(insertCases(recording, CaseGenerator().generate(10)), db::Error);
  EXPECT_EQ(faulty.faultsInjected(), 1);
  EXPECT_EQ(recording.texts().front(), "BEGIN TRANSACTION");
  EXPECT_EQ(recording.texts().back(), "ROLLBACK TRANSACTION");
  EXPECT_EQ(count(*real, "select count(*) from Child"), 0);
  EXPECT_EQ(count(*real, "select count(*) from child_jj"), 0);
}

TEST(SampleDatabases, ServerHoldsTheUploadedCasesPlusNewArrivalsAndNeighbours) {
  TempDir dir("sample");
  auto local = openSqliteFile(dir.file("local.db"));
  auto server = openSqliteFile(dir.file("server.db"));
  SampleOptions options;
  options.cases = 300;
  buildSampleLocalDatabase(*local, options);
  buildSampleServerDatabase(*server, options);

  std::int64_t uploaded = count(*local, "select count(*) from Child where 上传标志<>'0'");
  EXPECT_EQ(count(*local, "select count(*) from Child"), 300);
  EXPECT_EQ(count(*server, "select count(*) from Child"), uploaded + 30 + 30);
  // Every copy of a local case names this unit as its uploader.
  EXPECT_EQ(count(*server, "select count(*) from Child where 全程服务内容='3201020100' and 数据状态='F'"), uploaded);
  // The pre-flight vaccine check of the transfer window finds its three rows.
  EXPECT_EQ(count(*local,
                  "select count(*) from YMGL where ((疫苗编码='!')and(疫苗别名='霍乱')) or ((疫苗编码='W')and(疫苗别名='伤寒')) "
                  "or ((疫苗编码='\\')and(疫苗别名='转移因子'))"),
            3);
  auto flag = local->query("Select 发生日期,发生时间 from Rqbz where 日期标志='ChildDown'");
  ASSERT_TRUE(flag->next());
  EXPECT_EQ(flag->text(std::size_t{0}) + " " + flag->text(std::size_t{1}), sampleLastDownload(options));
  EXPECT_EQ(count(*local, "SELECT count(*) FROM rqbz WHERE 标志描述 IN ('010','110')"), 2);
  // The arrivals (sequence numbers after the local cases) were uploaded after
  // the last download, so the next download brings them.
  EXPECT_EQ(count(*server, "select count(*) from Child where 儿童内码>'320102010000000300' and 儿童内码<'3201020101' "
                           "and 上传时间>'" + sampleLastDownload(options) + "'"),
            30);
}

}  // namespace
}  // namespace casesync::fixtures
