/*
 * Tests the SQLite fixture databases. The local and server schemas must share child column order
 * and types, and generated cases must read back unchanged. A failed bulk insert through the
 * wrappers must leave no rows. The server's typed columns must refuse writes with SQL Server's
 * SQLSTATEs while the local columns accept all, and the sample databases must hold the counts the
 * download expects. Each test makes its databases in its own TempDir, so the files are removed
 * afterwards.
 */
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

// Returns the first column of the first row, or -1 when there is no row, so a missing result is
// not mistaken for a zero count.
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

  // The column types are read from the local table. The server table is compared only by names and
  // order.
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

  // The comparison assumes cases are generated in ascending identifier order, so row n pairs with
  // cases[n].
  auto cursor = local->query("select * from Child order by 儿童内码");
  std::size_t row = 0, childJJ = 0;
  while (cursor->next()) {
    ASSERT_LT(row, cases.size());
    const GeneratedCase& c = cases[row++];
    childJJ += c.childJJ.size();
    for (std::size_t i = 0; i < c.child.size(); ++i) {
      // Apostrophes, CR LF, Chinese text, empty texts and NULLs all survive.
      EXPECT_EQ(cursor->isNull(i), c.child[i].isNull()) << c.text("儿童内码") << " " << childColumns()[i];
      // Each cell is compared in text form, together with the null check above. A null and an
      // empty text then still differ.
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
  // The regex allows an optional quote and needs a blank or "(" after Child, so child_jj inserts
  // never count. The fifth insert into Child is the one that fails.
  faulty.failNth(testsupport::StatementPattern::regex(R"(INTO\s+"?Child"?[\s(])"), 5,
                 {testsupport::serverErrors::duplicateKey("Child")});

  // Ten cases exceed the fifth Child insert, so the batch fails partway. The checks below then
  // require that the wrappers saw BEGIN first and ROLLBACK last, and that both tables are empty.
  EXPECT_THROW(insertCases(recording, CaseGenerator().generate(10)), db::Error);
  EXPECT_EQ(faulty.faultsInjected(), 1);
  EXPECT_EQ(recording.texts().front(), "BEGIN TRANSACTION");
  EXPECT_EQ(recording.texts().back(), "ROLLBACK TRANSACTION");
  EXPECT_EQ(count(*real, "select count(*) from Child"), 0);
  EXPECT_EQ(count(*real, "select count(*) from child_jj"), 0);
}

// The server's Child and child_jj refuse what SQL Server's typed columns
// refuse or would corrupt, with the SQLSTATE SQL Server gives; the local
// database, like a host with untyped columns, takes anything.
TEST(FixtureSchema, ServerColumnsRefuseWhatSqlServerRefuses) {
  TempDir dir("typed");
  auto local = openSqliteFile(dir.file("local.db"));
  auto server = openSqliteFile(dir.file("server.db"));
  createLocalSchema(*local);
  createServerSchema(*server);
  // One case goes into both databases, so the where clause below finds a row in each.
  GeneratedCase c = CaseGenerator().next();
  insertCase(*server, c);
  insertCase(*local, c);
  const std::string where = " where 儿童内码='" + c.text("儿童内码") + "'";

  struct Write {
    const char* set;
    const char* sqlState;  // nullptr: accepted
  };
  const Write writes[] = {
      {"出生日期=NULL, 出生体重=NULL, 选择=NULL", nullptr},
      {"出生日期='2024-02-29', 出生体重='3.25', 选择='1'", nullptr},
      {"出生日期='2024-06-03 10:15:30.250', 出生体重=4, 选择=0", nullptr},
      {"出生体重=''", "22018"},
      {"出生体重='3,2'", "22018"},
      {"选择=''", "22018"},
      {"选择=2", "22018"},
      {"出生日期=''", "22007"},
      {"出生日期='2023-02-29'", "22007"},
      {"出生日期='3 June 2024'", "22007"},
      {"出生日期='1752-12-31'", "22007"},
      {"出生日期=20240603", "22007"},
      // varchar(20), counted in GBK bytes: ten Chinese characters fit, eleven do not.
      {"儿童姓名='一二三四五六七八九十'", nullptr},
      {"儿童姓名='一二三四五六七八九十一'", "22001"},
      {"儿童姓名='一二三四五六七八九十a'", "22001"},
      {"儿童姓名='abcdefghijabcdefghij'", nullptr},
      {"儿童姓名='abcdefghijabcdefghijk'", "22001"},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.set);
    // Every write must succeed locally. On the server it must either succeed or throw exactly the
    // listed SQLSTATE.
    const std::string sql = std::string("update Child set ") + w.set + where;
    EXPECT_NO_THROW(local->execute(sql));
    if (!w.sqlState) {
      EXPECT_NO_THROW(server->execute(sql));
      continue;
    }
    try {
      server->execute(sql);
      ADD_FAILURE() << "accepted";
    } catch (const db::Error& e) {
      EXPECT_EQ(e.sqlState(), w.sqlState);
    }
  }
  // Each insert carries one bad value; only that some db::Error is thrown is checked, not its
  // state.
  for (const char* jj : {"insert into child_jj values('1', '', '2024-01-01', '卡介苗', 1, '', '')",
                         "insert into child_jj values('1', 1, '2024-01-01', '卡介苗', 'x', '', '')",
                         "insert into child_jj values('1', 1, '', '卡介苗', 1, '', '')"}) {
    SCOPED_TRACE(jj);
    EXPECT_THROW(server->execute(jj), db::Error);
  }
  // NULL is accepted where the bad values above were refused.
  EXPECT_NO_THROW(server->execute("insert into child_jj values('1', 1, '2024-01-01', '卡介苗', NULL, NULL, '')"));
}

TEST(SampleDatabases, ServerHoldsTheUploadedCasesPlusNewArrivalsAndNeighbours) {
  TempDir dir("sample");
  auto local = openSqliteFile(dir.file("local.db"));
  auto server = openSqliteFile(dir.file("server.db"));
  SampleOptions options;
  options.cases = 300;
  buildSampleLocalDatabase(*local, options);
  buildSampleServerDatabase(*server, options);

  // Counted locally. The server then holds each uploaded case plus 30 arrivals and 30 neighbours.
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
  // Date and time joined by a space must equal the sample's last-download text.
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
