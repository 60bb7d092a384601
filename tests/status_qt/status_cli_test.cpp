// `casesync status` as a program: the list as an aligned table on stdout,
// the report as a PDF, a refused threshold and missing rights as failures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "status/StatusFixture.h"

namespace casesync::testing {
namespace {

struct Result {
  int exitCode = -1;
  std::string out;
};

Result runStatus(StatusFixture& f, const std::string& arguments) {
  const std::string commandLine = std::string(CASESYNC_CLI) + " status --host-dir '" + f.dir.path().string() +
                                  "' " + arguments + " 2>'" + f.dir.file("stderr.txt").string() + "'";
  Result result;
  FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string stderrOf(StatusFixture& f) {
  std::string text;
  if (FILE* in = std::fopen(f.dir.file("stderr.txt").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}

TEST(CasesyncStatus, PrintsTheFilteredListAlignedByDisplayWidthAndWritesTheReport) {
  StatusFixture f;
  f.addCounty(14);
  const std::filesystem::path pdf = f.dir.file("report.pdf");
  const Result r = runStatus(f, "--unit 320102 --state failed --days 30 --pdf '" + pdf.string() + "'");

  ASSERT_EQ(r.exitCode, 0) << stderrOf(f);
  EXPECT_EQ(r.out,
            "单位编码              全称                  简称    对接时间    间隔天数  传输情况  状态\n"
            "--------  ----------------------------  --------  ----------  --------  --------  ----\n"
            "32010203  玄武门社区卫生服务中心第3站    玄武门3   2024-02-10    112       43/3    失败\n"
            "32010206  红山社区卫生服务中心第6站      红山6    2024-03-19     74       46/6    失败\n"
            "32010209  梅园新村社区卫生服务中心第9站  梅园新村9  2024-04-28     34       49/9    失败\n");
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(f.storedDays("32010201"), 58) << "the day counts were written back first";
}

TEST(CasesyncStatus, RefusesAThresholdThatIsNoWholeNumberAndRightsWithoutTheQuery) {
  StatusFixture f;
  f.addCounty(2);
  Result r = runStatus(f, "--unit 320102 --days '1 or 1=1'");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(stderrOf(f).find(TFormDataTran::kThresholdRefused), std::string::npos) << stderrOf(f);
  EXPECT_EQ(f.storedDays("32010201"), 0) << "nothing was written";

  r = runStatus(f, "--unit 320102 --rights 8");
  EXPECT_EQ(r.exitCode, 1);
  r = runStatus(f, "--unit 320102 --rights 2 --pdf out.pdf");
  EXPECT_EQ(r.exitCode, 1);
  r = runStatus(f, "--unit 320102 --state maybe");
  EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
}  // namespace casesync::testing
