// `casesync run` as a person or a script calls it: the log on stdout, boxes on
// stderr, and the exit status for each way a session can end that a host
// folder can set up on its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync {
namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the program with stdout and stderr in files (stderr is no terminal
// here, so no progress line mixes into it).
Result runCli(const testsupport::TempDir& dir, const std::string& args) {
  const std::string command = std::string("cd '") + dir.path().string() + "' && '" + CASESYNC_CLI + "' " + args +
                              " >out.txt 2>err.txt </dev/null";
  const int raw = std::system(command.c_str());
  Result r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(dir.file("out.txt"));
  r.err = slurp(dir.file("err.txt"));
  return r;
}

class CasesyncRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "INI");
    std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary)
        << "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kvlocal\r\n"
           "[KvUp]\r\nData Source=10.1.1.2\r\nInitial Catalog=kv\r\n";
    local = testsupport::openSqliteFile(dir.file("local.db"));
  }
  testsupport::TempDir dir{"cli"};
  std::unique_ptr<db::Connection> local;
};

TEST_F(CasesyncRun, HelpAndUsageErrors) {
  const Result help = runCli(dir, "run --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--host-dir DIR"), std::string::npos);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);

  for (const char* args : {"run", "run --unit 32010201 --bogus", "run --unit 32010201 --yes --no",
                           "run --unit 32010201 --rights 300", "run --unit 32010201 --host-dir ./nowhere",
                           "run --unit 32010201 --summary-json", "run --unit 32010201 --summary-json nowhere/s.json"}) {
    SCOPED_TRACE(args);
    const Result r = runCli(dir, args);
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find("casesync run: "), std::string::npos) << r.err;
  }
}

TEST_F(CasesyncRun, FailedPreflightCheckClosesTheWindowBeforeAnyRun) {
  fixtures::createLocalSchema(*local);
  fixtures::insertDateFlag(*local, {"KvSvr_30", "110", "", "", ""});  // arms the check
  const Result r = runCli(dir, "run --host-dir . --unit 32010201");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("[提示] 疫苗不规范,请首先将疫苗规范化\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "showing clears the log and nothing was run";
}

TEST_F(CasesyncRun, ServerAddressOfThisComputerLeavesNoConnectButton) {
  fixtures::createLocalSchema(*local);
  std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary | std::ios::trunc)
      << "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kv\r\n"
         "[KvDown]\r\nData Source=127.0.0.1\r\nInitial Catalog=kv\r\n";
  const Result r = runCli(dir, "run --unit 32010201");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("[警告] 上传下载的地址设置错误！\n"), std::string::npos) << r.err;
}

TEST_F(CasesyncRun, BrokenLocalDatabaseEndsWithAnError) {
  // No tables at all: showing fails at its first statement.
  const Result r = runCli(dir, "run --unit 32010201");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("did not complete"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("窗口初始化失败"), std::string::npos) << r.out;
}

TEST_F(CasesyncRun, LocalDatabaseThatCannotBeOpenedIsReportedWithoutItsPassword) {
  const Result r = runCli(dir, "run --unit 32010201 --local 'Provider=SQLOLEDB.1;User ID=sa;Password=hunter2;Data "
                               "Source=127.0.0.1,1;Initial Catalog=kv'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace casesync
