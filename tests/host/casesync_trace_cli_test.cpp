// `casesync run --trace` and `casesync status --trace` on a unit set up as
// the demo sets one up: every statement of the run reaches the trace under
// its connection with its duration, and neither a child's name nor a
// password does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "fixtures/SampleDatabases.h"
#include "fixtures/Schema.h"
#include "support/HostConfig.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync {
namespace {

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

std::size_t countLines(const std::string& text, const std::regex& pattern) {
  std::istringstream lines(text);
  std::size_t n = 0;
  for (std::string line; std::getline(lines, line);) n += std::regex_search(line, pattern) ? 1 : 0;
  return n;
}

class CasesyncTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::SampleOptions sample;
    sample.cases = 12;
    sample.generator.unitCode = "32010201";
    const auto local = testsupport::openSqliteFile(dir.file("local.db"));
    fixtures::buildSampleLocalDatabase(*local, sample);
    fixtures::buildSampleServerDatabase(*testsupport::openSqliteFile(dir.file("server.db")), sample);
    fixtures::createServerSchema(*testsupport::openSqliteFile(dir.file("city.db")));
    for (auto names = local->query("select 儿童姓名 from Child"); names->next();) childNames.push_back(names->text(0));
    testsupport::writeHostConfig(dir.path(),
                                 "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kvunit\r\n"
                                 "[KvUp]\r\nData Source=192.0.2.10\r\nInitial Catalog=kvcounty\r\n"
                                 "ConnectionString=Provider=SQLite;Data Source=server.db;User ID=kv;Password=s3cretPw\r\n"
                                 "[KvDown]\r\nData Source=192.0.2.10\r\nInitial Catalog=kvcounty\r\n"
                                 "ConnectionString=Provider=SQLite;Data Source=server.db;Password=s3cretPw\r\n"
                                 "[KvSvr_20]\r\nConnectionString=Provider=SQLite;Data Source=city.db\r\n");
  }

  int runCli(const std::string& args) {
    const std::string command = "cd '" + dir.path().string() + "' && '" + CASESYNC_CLI + "' " + args +
                                " >out.txt 2>err.txt </dev/null";
    const int raw = std::system(command.c_str());
    out = slurp(dir.file("out.txt"));
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // Every line of the trace is a header, a statement with its connection and
  // duration, or an error of the statement above it.
  void expectWellFormed(const std::string& trace) {
    static const std::regex entry(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(local|KvDown|KvUp|KvSvr_20)\] (execute|query|connect|columns) \d+\.\d{3} ms.*)");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("=== ") || line.starts_with("    error ")) continue;
      EXPECT_TRUE(std::regex_match(line, entry)) << line;
    }
  }

  void expectNoSecret(const std::string& trace) {
    EXPECT_EQ(trace.find("s3cretPw"), std::string::npos);
    for (const std::string& name : childNames) EXPECT_EQ(trace.find(name), std::string::npos) << name;
  }

  testsupport::TempDir dir{"cli-trace"};
  std::vector<std::string> childNames;
  std::string out;
};

TEST_F(CasesyncTrace, RunTracesEveryStatementMaskedAndAppends) {
  ASSERT_EQ(runCli("run --unit 32010201 --trace run.trace"), 0) << out << slurp(dir.file("err.txt"));
  std::string trace = slurp(dir.file("run.trace"));
  SCOPED_TRACE(trace);
  expectWellFormed(trace);
  expectNoSecret(trace);
  ASSERT_FALSE(childNames.empty());
  EXPECT_NE(trace.find("Password=***"), std::string::npos);

  // As many cases as the log says went up (each an update or else an insert
  // that wrote its row) and on to the city, one statement each.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"((\d+)条数据上传成功)"))) << out;
  EXPECT_EQ(countLines(trace, std::regex(R"(\[KvUp\] execute .* rows 1: (update child set|insert into child values))")),
            std::stoul(m[1]))
      << out;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(正在向市服务器上传数据,有(\d+)条记录)"))) << out;
  EXPECT_EQ(count(trace, "[KvSvr_20] execute "), std::stoul(m[1])) << out;
  for (const char* part : {"[local] query ", "[local] execute ", "[KvDown] connect ", "[KvDown] query ",
                           "[KvUp] connect ", "[KvSvr_20] connect "})
    EXPECT_NE(trace.find(part), std::string::npos) << part;

  // A second command appends; with the values asked for, they are there.
  ASSERT_EQ(runCli("status --unit 32010201 --trace run.trace --trace-values"), 0) << out;
  trace = slurp(dir.file("run.trace"));
  EXPECT_EQ(count(trace, "=== "), 2u);
  EXPECT_NE(trace.find("casesync status --unit 32010201"), std::string::npos);
  EXPECT_NE(trace.find("[KvDown] query "), trace.rfind("[KvDown] query "));
  EXPECT_NE(trace.find("where 基本编码='32010201'"), std::string::npos);
  EXPECT_EQ(trace.find("s3cretPw"), std::string::npos);
}

TEST_F(CasesyncTrace, TraceOptionsAreCheckedAndDocumented) {
  EXPECT_EQ(runCli("run --unit 32010201 --trace-values"), 64);
  EXPECT_EQ(runCli("status --unit 32010201 --trace-values"), 64);
  EXPECT_EQ(runCli("run --unit 32010201 --trace nowhere/run.trace"), 2);
  EXPECT_EQ(runCli("run --help"), 0);
  EXPECT_NE(out.find("--trace FILE"), std::string::npos);
  EXPECT_EQ(runCli("status --help"), 0);
  EXPECT_NE(out.find("--trace-values"), std::string::npos);
}

}  // namespace
}  // namespace casesync
