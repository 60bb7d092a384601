// The same upload through the ODBC backend (SQLite reached through the SQLite
// ODBC driver) leaves the same server and local state as through the direct
// SQLite backend: same statements, same classification, same bookkeeping.
#include <gtest/gtest.h>

#include "db_odbc/sqlite_odbc_driver.h"
#include "support/ServerErrors.h"
#include "support/SqliteFile.h"
#include "upload/UploadWorld.h"

namespace casesync::upload::tests {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Both files are read back through the direct backend, so the comparison
// sees what is stored, not how each driver renders it.
Table dump(const std::filesystem::path& file, const std::string& select) {
  auto connection = testsupport::openSqliteFile(file);
  auto cursor = connection->query(select);
  Table rows;
  while (cursor->next()) {
    std::vector<std::string> row;
    for (std::size_t i = 0; i < cursor->columnCount(); ++i)
      row.push_back(cursor->isNull(i) ? "<NULL>" : cursor->text(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

// A day's mix: letters, an elsewhere case to merge, child_jj rows, and one
// case the server refuses.
void uploadADay(UploadWorld& world) {
  const auto ids = world.addPendingCases(60);
  auto elsewhere = world.makeCase("E1", "T", "0");
  elsewhere["异地接种"] = db::Value("1");
  elsewhere["免疫卡属性"] = db::Value("I");
  elsewhere["接种疫苗"] = db::Value("A1B2");
  elsewhere["疫苗批号"] = db::Value("a\r\nb\r\n");
  world.addLocal(elsewhere);
  elsewhere["接种疫苗"] = db::Value("B2");
  elsewhere["疫苗批号"] = db::Value("SB\r\n");
  elsewhere["家庭电话"] = db::Value("025-'1'");
  world.addServer(elsewhere);

  UploadRun run(world, 25);
  run.serverFaults().failFrom(testsupport::StatementPattern::containing("'" + ids[7] + "'"), 1,
                              {testsupport::serverErrors::syntaxError("child")});
  run.upload();
  ASSERT_GE(run.serverFaults().faultsInjected(), 1);
}

TEST(UploadThroughOdbc, LeavesTheSameStateAsTheDirectBackend) {
  UploadWorld direct("upload-direct");
  uploadADay(direct);
  UploadWorld odbc("upload-odbc", Backend{"SQLite ODBC", &db::testing::sqliteOdbcConnectionString});
  uploadADay(odbc);

  // Every case but the refused one reached the server, E1 included.
  EXPECT_EQ(odbc.count(odbc.server(), "select count(*) from Child"), 60);
  EXPECT_EQ(odbc.server().dbmsName(), "SQLite");
  for (const char* select : {"select * from Child order by 儿童内码", "select * from child_jj order by 儿童内码, 序号",
                             "select * from Department order by 基本编码"}) {
    SCOPED_TRACE(select);
    EXPECT_EQ(dump(direct.serverFile(), select), dump(odbc.serverFile(), select));
  }
  for (const char* select : {"select * from Child order by 儿童内码", "select * from Rqbz order by 日期标志"}) {
    SCOPED_TRACE(select);
    EXPECT_EQ(dump(direct.localFile(), select), dump(odbc.localFile(), select));
  }
  EXPECT_EQ(direct.transferLogLines().size(), odbc.transferLogLines().size());
  EXPECT_EQ(direct.uploadErrorLogLines(), odbc.uploadErrorLogLines());
}

}  // namespace
}  // namespace casesync::upload::tests
