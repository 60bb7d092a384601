// `casesync run` over a dial-up line: the run dials through the simulator's
// phone book, and what the dial-up window shows joins the printed log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "fixtures/Schema.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync {
namespace {

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CasesyncRunDialUp, DialsTheConfiguredLineAndLogsWhatTheDialUpWindowShows) {
  testsupport::TempDir dir("cli-dialup");
  std::filesystem::create_directories(dir.path() / "INI");
  std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary)
      << "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kvlocal\r\n"
         "[KvUp]\r\nData Source=10.1.1.2\r\nInitial Catalog=kv\r\n"
         "[DownUptype]\r\nFileType=TELPHONE\r\n"
         "[DialUp]\r\nphone=5550001;\r\nusername=kv\r\npassword=s3cret\r\n";
  std::ofstream(dir.path() / "INI" / "phonebook.ini", std::ios::binary)
      << "[Simulator]\nStepMillis=0\n[Entry TARNWELL]\n[Number 5550001]\nResult=connect\n"
         "[Connection Left over]\n";
  fixtures::createLocalSchema(*testsupport::openSqliteFile(dir.file("local.db")));

  const std::string command = "cd '" + dir.path().string() + "' && '" + CASESYNC_CLI +
                              "' run --unit 32010201 >out.txt 2>err.txt </dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string out = slurp(dir.file("out.txt"));
  const std::string err = slurp(dir.file("err.txt"));

  const auto at = [&](const std::string& line) {
    const std::size_t found = out.find(line + "\n");
    EXPECT_NE(found, std::string::npos) << line << "\n" << out;
    return found;
  };
  const std::size_t start = at("  正在连接服务器!");
  const std::size_t dialling = at("[网络连接] 第 1 次连接......");
  const std::size_t connected = at("[网络连接] 已经连接");
  const std::size_t testing = at("[网络连接] 开始连接数据服务器,请等待...");
  EXPECT_LT(start, dialling);
  EXPECT_LT(dialling, connected);
  EXPECT_LT(connected, testing);
  EXPECT_EQ(out.find("s3cret"), std::string::npos);
  EXPECT_EQ(err.find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace casesync
