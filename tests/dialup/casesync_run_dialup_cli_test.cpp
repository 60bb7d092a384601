// `casesync run` over a dial-up line: the run dials through the simulator's
// phone book, proves the line with the connection test, exchanges its cases
// and releases the line; what the dial-up window shows joins the printed log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <random>

#include "config/Scramble.h"
#include "fixtures/SampleDatabases.h"
#include "fixtures/Schema.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync {
namespace {

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CasesyncRunDialUp, DialsProvesExchangesAndReleasesTheLine) {
  testsupport::TempDir dir("cli-dialup");
  fixtures::SampleOptions sample;
  sample.cases = 20;
  sample.generator.unitCode = "32010201";
  fixtures::buildSampleLocalDatabase(*testsupport::openSqliteFile(dir.file("local.db")), sample);
  fixtures::buildSampleServerDatabase(*testsupport::openSqliteFile(dir.file("server.db")), sample);
  fixtures::createServerSchema(*testsupport::openSqliteFile(dir.file("city.db")));  // the forwarding level

  // The upload server is an embedded file, which is no dotted address: the
  // configuration counts as scrambled, so its scrambled values are stored so.
  std::mt19937 random(7);
  const auto scrambled = [&](std::string_view plain) {
    return config::ScrambleText(plain, config::ScrambleMode::Scramble, random);
  };
  std::filesystem::create_directories(dir.path() / "INI");
  std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary)
      << "[DownUptype]\r\nFileType=TELPHONE\r\n"
         "[DialUp]\r\nphone=" << scrambled("5550001;") << "\r\nusername=kv\r\npassword=s3cret\r\n"
      << "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kvunit\r\n"
         "[KvUp]\r\nProvider=SQLite\r\nData Source=" << scrambled("server.db")
      << "\r\nInitial Catalog=kvcounty\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n"
         "[KvDown]\r\nData Source=192.0.2.10\r\nInitial Catalog=kvcounty\r\n"
         "ConnectionString=Provider=SQLite;Data Source=server.db\r\n"
         "[KvSvr_20]\r\nConnectionString=Provider=SQLite;Data Source=city.db\r\n";
  std::ofstream(dir.path() / "INI" / "phonebook.ini", std::ios::binary)
      << "[Simulator]\nStepMillis=0\n[Entry TARNWELL]\n[Number 5550001]\nResult=connect\n"
         "[Connection Left over]\n";

  const std::string command = "cd '" + dir.path().string() + "' && '" + CASESYNC_CLI +
                              "' run --unit 32010201 >out.txt 2>err.txt </dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string out = slurp(dir.file("out.txt"));
  const std::string err = slurp(dir.file("err.txt"));
  EXPECT_EQ(WEXITSTATUS(status), 0) << out << err;

  const auto at = [&](const std::string& line) {
    const std::size_t found = out.find(line + "\n");
    EXPECT_NE(found, std::string::npos) << line << "\n" << out;
    return found;
  };
  const std::size_t start = at("  正在连接服务器!");
  const std::size_t dialling = at("[网络连接] 第 1 次连接......");
  const std::size_t connected = at("[网络连接] 已经连接");
  const std::size_t proving = at("[网络连接] 开始连接数据服务器,请等待...");
  const std::size_t downloaded = at("  服务器数据库已打开!");
  EXPECT_LT(start, dialling);
  EXPECT_LT(dialling, connected);
  EXPECT_LT(connected, proving);
  EXPECT_LT(proving, downloaded);
  EXPECT_EQ(out.find("连接数据库失败"), std::string::npos) << out;
  EXPECT_EQ(out.find("s3cret"), std::string::npos);
  EXPECT_EQ(err.find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace casesync
