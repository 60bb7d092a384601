// casesync-host as a person or a script runs it: a separate process that
// opens the local database itself (SQLite, or ODBC through the SQLite ODBC
// driver), loads the plug-in, calls the entry point unattended and uses its
// connection afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "db_odbc/sqlite_odbc_driver.h"

extern char** environ;

namespace casesync::testing {
namespace {

struct Finished {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs CASESYNC_HOST with `args`, no shell in between. The environment names
// a locale other than the "C" locale every program starts in, so that a call
// which leaves the environment's locale behind is caught.
Finished runHost(const std::vector<std::string>& args, const std::filesystem::path& folder) {
  std::vector<std::string> environment{"LC_ALL=C.UTF-8"};
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 7) != "LC_ALL=") environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> all{CASESYNC_HOST};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::filesystem::path out = folder / "host.out", err = folder / "host.err";
  posix_spawn_file_actions_t files;
  ::posix_spawn_file_actions_init(&files);
  ::posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&files);
  Finished result;
  if (spawned != 0) return result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

std::size_t occurrences(const std::string& text, const std::string& fragment) {
  std::size_t n = 0;
  for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

TEST(CasesyncHost, ShowsTheWindowsUnattendedOnItsOwnConnectionAndUsesItAfterwards) {
  struct Case {
    const char* name;
    std::string show;
    bool odbc;
    int calls;
    const char* windowShows;
  };
  // This host has no QApplication: the plug-in makes one for each call and
  // removes it again, so two calls in a row make two.
  const Case cases[] = {
      {"transfer window twice, SQLite handle", "updown", false, 2, "正在连接服务器!"},
      {"transfer window, ODBC handle", "updown", true, 1, "正在连接服务器!"},
      {"status window, SQLite handle", "datatran", false, 1, "数据上传信息"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFixture host;
    const std::filesystem::path local = host.files.dir.file("local.db");
    const std::string connection = c.odbc ? db::testing::sqliteOdbcConnectionString(local)
                                          : "Provider=SQLite;Data Source=local.db";
    const Finished run = runHost({"--host-dir", host.files.dir.path().string(), "--unit", "32010201", "--show", c.show,
                                  "--local", connection, "--calls", std::to_string(c.calls), "--auto"},
                                 host.files.dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(occurrences(run.out, c.windowShows), static_cast<std::size_t>(c.calls)) << run.out;
    EXPECT_EQ(occurrences(run.out, "host connection still usable: Child holds 1 cases"),
              static_cast<std::size_t>(c.calls))
        << run.out;
  }
}

TEST(CasesyncHost, LocalDatabaseThatCannotBeOpenedIsReportedWithoutCreatingIt) {
  HostFixture host;
  const Finished run = runHost({"--host-dir", host.files.dir.path().string(), "--unit", "32010201", "--show", "updown",
                                "--local", "Provider=SQLite;Data Source=missing.db", "--auto"},
                               host.files.dir.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("missing.db"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(host.files.dir.file("missing.db")));
}

}  // namespace
}  // namespace casesync::testing
