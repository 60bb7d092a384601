// `casesync run --summary-json`: on a unit set up as the demo sets one up,
// with a case the county server refuses and a city server that refuses
// everything, the summary's counts and failure lines are the ones the
// message log prints, and its exit status is the command's.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <regex>

#include <nlohmann/json.hpp>

#include "fixtures/SampleDatabases.h"
#include "fixtures/Schema.h"
#include "support/HostConfig.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync {
namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, because the
// iterator range is then empty.
std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Statements the server's own engine runs as given (triggers), not through
// the T-SQL the system speaks.
void execRaw(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  // sqlite3_exec runs every statement in the text, so a single call creates both triggers.
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  const std::string problem = message ? message : "";
  sqlite3_free(message);
  // The message is copied before sqlite3_free releases it, and the database is closed before the
  // assertion, so a failing statement still releases its handle.
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << problem;
}

// The number a log line carries, found by `pattern` with one group; -1 when no line has it.
std::int64_t loggedNumber(const std::string& log, const std::string& pattern) {
  std::smatch m;
  // Only the first match counts; with no match the result is -1, which no count in the summary can
  // equal.
  if (!std::regex_search(log, m, std::regex(pattern))) return -1;
  return std::stoll(m[1].str());
}

std::int64_t linesEndingWith(const std::string& log, const std::string& end) {
  std::int64_t n = 0;
  // Counts each place where `end` is followed by a newline, that is, each line ending with `end`.
  // The search resumes one byte past every hit, so "a上传出错\nb上传出错\n" gives 2.
  for (std::size_t at = log.find(end + "\n"); at != std::string::npos; at = log.find(end + "\n", at + 1)) ++n;
  return n;
}

// Returns the first step whose "step" field matches; the exception carries the whole summary so
// that a missing step shows what was written.
const nlohmann::json& stepOf(const nlohmann::json& summary, const std::string& step) {
  for (const auto& s : summary.at("steps"))
    if (s.at("step") == step) return s;
  throw std::runtime_error("no step " + step + " in " + summary.dump());
}

TEST(CasesyncRunSummary, CountsAndFailureLinesAreTheLogsAndTheStatusIsTheCommands) {
  testsupport::TempDir dir("summary");
  const std::string unit = "32010201";
  fixtures::SampleOptions sample;
  sample.cases = 80;
  sample.generator.unitCode = unit;
  std::string refusedId;
  {
    auto local = testsupport::openSqliteFile(dir.file("local.db"));
    fixtures::buildSampleLocalDatabase(*local, sample);
    // The lowest-numbered case with 数据状态 'T' becomes the one the county server refuses; the ASSERT
    // makes sure the sample has at least one.
    auto row = local->query("select 儿童内码 from Child where 数据状态='T' order by 儿童内码");
    ASSERT_TRUE(row->next());
    refusedId = row->text(std::size_t{0});
    fixtures::buildSampleServerDatabase(*testsupport::openSqliteFile(dir.file("server.db")), sample);
    fixtures::createServerSchema(*testsupport::openSqliteFile(dir.file("city.db")));
  }
  // One trigger fires on UPDATE and one on INSERT, so the refused case fails whichever branch of
  // its IF … ELSE statement the server takes.
  execRaw(dir.file("server.db"),
          "CREATE TRIGGER refuse_update BEFORE UPDATE ON Child WHEN OLD.儿童内码='" + refusedId +
              "' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
              "CREATE TRIGGER refuse_insert BEFORE INSERT ON Child WHEN NEW.儿童内码='" + refusedId +
              "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  // The city refuses every insert, so the forward step must write 0 rows.
  execRaw(dir.file("city.db"), "CREATE TRIGGER refuse_all BEFORE INSERT ON Child BEGIN SELECT RAISE(ABORT, 'refused'); END;");

  // Upload and download both point at server.db, and KvSvr_20 at city.db; relative SQLite paths
  // resolve against the host folder.
  testsupport::writeHostConfig(dir.path(),
                               "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kvunit\r\n"
                               "[KvUp]\r\nData Source=192.0.2.10\r\nInitial Catalog=kvcounty\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n"
                               "[KvDown]\r\nData Source=192.0.2.10\r\nInitial Catalog=kvcounty\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n"
                               "[KvSvr_20]\r\nConnectionString=Provider=SQLite;Data Source=city.db\r\n"
                               "[AppServer]\r\nSrvConType=0\r\nMaxCount=100\r\n");
  // Stale content is written first: the parse below then shows that the command replaced the file
  // rather than leaving it alone.
  std::ofstream(dir.file("summary.json"), std::ios::binary) << "the last run's summary";

  const std::string command = "cd '" + dir.path().string() + "' && '" + CASESYNC_CLI + "' run --host-dir . --unit " +
                              unit + " --summary-json summary.json >out.txt 2>err.txt </dev/null";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  const std::string log = slurp(dir.file("out.txt"));
  // This set-up is expected to exit with 3. On a mismatch the log and stderr are printed to
  // explain why.
  EXPECT_EQ(WEXITSTATUS(raw), 3) << log << slurp(dir.file("err.txt"));

  const nlohmann::json summary = nlohmann::json::parse(slurp(dir.file("summary.json")));
  EXPECT_EQ(summary.at("exitStatus"), WEXITSTATUS(raw));
  EXPECT_EQ(summary.at("mode"), "direct");
  EXPECT_EQ(summary.at("line"), "none");
  EXPECT_EQ(summary.at("unit"), unit);
  EXPECT_LE(summary.at("start").get<std::string>(), summary.at("end").get<std::string>());
  // Exactly three steps are expected: download, upload and forward.
  EXPECT_EQ(summary.at("steps").size(), 3u) << summary.dump(2);

  const nlohmann::json& download = stepOf(summary, "download");
  EXPECT_GT(download.at("read"), 0);
  EXPECT_EQ(download.at("read"), loggedNumber(log, "，共有(\\d+)条数据需要更新")) << log;
  EXPECT_EQ(download.at("written"), loggedNumber(log, "  (\\d+)条数据下载成功！"));
  EXPECT_EQ(download.at("failed"), 0);

  const nlohmann::json& upload = stepOf(summary, "upload");
  EXPECT_EQ(upload.at("read"), loggedNumber(log, "  共有 (\\d+)条数据需要上传。")) << log;
  EXPECT_EQ(upload.at("written"), loggedNumber(log, "  (\\d+)条数据上传成功！"));
  EXPECT_EQ(upload.at("failed"), 1);
  EXPECT_EQ(upload.at("failed"), linesEndingWith(log, "上传出错"));
  // Read is written plus one: every case goes up except the one the trigger refuses.
  EXPECT_EQ(upload.at("read").get<std::int64_t>(), upload.at("written").get<std::int64_t>() + 1);
  ASSERT_EQ(upload.at("failures").size(), 1u);
  EXPECT_NE(upload.at("failures")[0].get<std::string>().find("上传出错"), std::string::npos);

  const nlohmann::json& city = stepOf(summary, "forward");
  EXPECT_EQ(city.at("level"), "KvSvr_20");
  EXPECT_EQ(city.at("read"), loggedNumber(log, " 正在向市服务器上传数据,有(\\d+)条记录")) << log;
  EXPECT_EQ(city.at("written"), 0);
  EXPECT_EQ(city.at("failed"), 1);
  // Every row is refused, yet the city step reports one failure line, the one that ends its
  // upload.
  EXPECT_EQ(city.at("failures"), nlohmann::json::array({"上传数据到市服务器出错,退出上传."}));

  // Every failure line is a line of the log, and the run itself had none.
  EXPECT_TRUE(summary.at("failures").empty());
  // Each step's failure strings are matched against the log's text verbatim.
  for (const auto& step : summary.at("steps"))
    for (const auto& line : step.at("failures")) EXPECT_NE(log.find(line.get<std::string>()), std::string::npos) << line;
  // Written whole beside the file and renamed: nothing is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

}  // namespace
}  // namespace casesync
