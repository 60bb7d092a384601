// `casesync status` as a program: the list as an aligned table on stdout,
// the report as a PDF, a refused threshold and missing rights as failures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "status/StatusFixture.h"
#include "text/Calendar.h"
#include "text/Gbk.h"
#include "text/SystemClock.h"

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

TEST(CasesyncStatus, PrintsTheFilteredListAsATableAndWritesTheReport) {
  StatusFixture f;
  f.addCounty(14);
  const std::filesystem::path pdf = f.dir.file("report.pdf");
  const Result r = runStatus(f, "--unit 320102 --state failed --days 30 --pdf '" + pdf.string() + "'");
  ASSERT_EQ(r.exitCode, 0) << stderrOf(f);

  // The program counts days to the real today: every failed unit of the
  // fixture uploaded long enough ago, the ones that never uploaded are out.
  const int days = text::daysBetween(text::LocalDateTime{2024, 2, 10}, text::SystemClock().now());
  std::istringstream lines(r.out);
  std::string title, rule, line;
  std::getline(lines, title);
  std::getline(lines, rule);
  EXPECT_EQ(title.substr(0, 12), "单位编码");
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line);
  ASSERT_EQ(rows.size(), 4u) << r.out;
  EXPECT_EQ(rows[0].substr(0, 8), "32010203");
  EXPECT_EQ(rows[3].substr(0, 8), "32010212");
  for (const std::string& piece : std::vector<std::string>{" 玄武门社区卫生服务中心第3站 ", " 2024-02-10 ", " " + std::to_string(days) + " ", " 43/3 ", " 失败"})
    EXPECT_NE(rows[0].find(piece), std::string::npos) << piece << " in " << rows[0];
  // Columns line up on screen: every row is as wide as the rule, in display columns.
  for (const std::string& row : rows) EXPECT_EQ(text::gbkLength(row), rule.size()) << row;
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(f.storedDays("32010203"), days) << "the day counts were written back first";
}

TEST(CasesyncStatus, RefusesAThresholdThatIsNoWholeNumberAndRightsWithoutTheQuery) {
  StatusFixture f;
  f.addCounty(2);
  Result r = runStatus(f, "--unit 320102 --days '1 or 1=1'");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(stderrOf(f).find(status::TFormDataTran::kThresholdRefused), std::string::npos) << stderrOf(f);
  EXPECT_EQ(f.storedDays("32010201"), 0) << "nothing was written";

  r = runStatus(f, "--unit 320102 --rights 8");
  EXPECT_EQ(r.exitCode, 1);
  r = runStatus(f, "--unit 320102 --rights 2 --pdf out.pdf");
  EXPECT_EQ(r.exitCode, 1);
  r = runStatus(f, "--unit 320102 --state maybe");
  EXPECT_EQ(r.exitCode, 64) << "a usage error";
}

}  // namespace
}  // namespace casesync::testing
