// `casesync run` on a unit with two forwarding levels: one run sends the
// changed cases to both, after the download and the upload.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "forward/ForwardWorld.h"
#include "support/SqliteFile.h"

namespace casesync::upload::forwardtests {
namespace {

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CasesyncRunForwarding, OneRunForwardsToBothEnabledLevels) {
  ForwardWorld world;
  // The download and upload sections point at server.db, created below, so the whole run has a
  // server to reach besides the forwarding levels.
  world.setOtherSettings(
      "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kvlocal\r\n"
      "[KvUp]\r\nData Source=10.1.2.3\r\nInitial Catalog=kvserver\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n"
      "[KvDown]\r\nData Source=10.1.2.3\r\nInitial Catalog=kvserver\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n");
  fixtures::createServerSchema(*testsupport::openSqliteFile(world.dir() / "server.db"));
  fixtures::insertVaccineTable(world.local());
  world.addLevel("KvSvr_10", "010", "2024-06-01", "08:00");
  world.addLevel("KvSvr_20", "010", "2024-06-01", "08:00");
  for (const char* id : {"1001", "1002", "1003"}) world.addLocal(world.makeCase(id, "2024-06-02 10:00:00.000"));
  // 0999 was changed on 2024-05-30, before both levels' 2024-06-01 08:00, so only the three cases
  // of 2024-06-02 should be forwarded.
  world.addLocal(world.makeCase("0999", "2024-05-30 10:00:00.000"));

  // --yes and stdin from /dev/null keep the run from waiting on a prompt; its output goes to files
  // in the world's folder.
  const std::string command = "cd '" + world.dir().string() + "' && '" + CASESYNC_CLI +
                              "' run --unit 32010201 --yes >out.txt 2>err.txt </dev/null";
  const int status = std::system(command.c_str());
  // Only a normal exit is required, not status zero; the data checks below decide the outcome.
  ASSERT_TRUE(WIFEXITED(status));
  const std::string out = slurp(world.dir() / "out.txt");

  for (const char* key : {"KvSvr_10", "KvSvr_20"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(world.count(world.level(key), "SELECT COUNT(*) FROM Child"), 3);
    EXPECT_FALSE(world.caseOn(world.level(key), "0999").has_value());
    EXPECT_NE(world.levelTimeOf(key).first, "2024-06-01");
  }
  // The 省 lines are KvSvr_10's and the 市 line KvSvr_20's, so both levels report a completed send.
  EXPECT_NE(out.find(" 正在向省服务器上传数据,有3条记录\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 上传数据到省服务器结束.\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 上传数据到市服务器结束.\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace casesync::upload::forwardtests
