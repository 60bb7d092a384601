// `casesync doctor` on the demo's set-up and on that set-up with one fault
// each: every fault gives its FAIL or WARN line with a remedy, the demo
// passes, nothing is changed and no password is printed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "AppServerProcess.h"
#include "config/Scramble.h"
#include "doctor/Doctor.h"
#include "fixtures/SampleDatabases.h"
#include "fixtures/Schema.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"
#include "text/SettableClock.h"
#include "text/SystemClock.h"

namespace casesync::doctor {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each doctor run is given this unit code, and the sample generator uses it too. The sample cases
// therefore belong to the unit being checked.
constexpr const char* kUnit = "32010201";

// The doctor sees this fixed computer name and address. The "own local database" fault writes the
// same address into [KvDown], so the two have to stay equal.
class FixedIdentity : public net::LocalIdentity {
 public:
  std::string computerName() const override { return "ws-07"; }
  std::string ipAddress() const override { return "192.168.1.17"; }
};

// The demo's configuration file (scripts/demo), key by key.
std::string demoIni() {
  // Each fault below edits this text through replaced(). The CRLF line breaks and the exact
  // key/value runs here are the anchors those edits search for, so changing a key here can
  // silently break a fault.
  return "[DownUptype]\r\nFileType=\r\n"
         "[KvSQLData]\r\nData Source=127.0.0.1\r\nInitial Catalog=kvunit\r\n"
         "[KvUp]\r\nData Source=192.0.2.10\r\nInitial Catalog=kvcounty\r\n"
         "ConnectionString=Provider=SQLite;Data Source=server.db\r\n"
         "[KvDown]\r\nData Source=192.0.2.10\r\nInitial Catalog=kvcounty\r\n"
         "ConnectionString=Provider=SQLite;Data Source=server.db\r\n"
         "[KvSvr_20]\r\nConnectionString=Provider=SQLite;Data Source=city.db\r\n"
         "[AppServer]\r\nSrvConType=0\r\nMaxCount=100\r\n";
}

// Only the first occurrence is replaced. If the anchor is missing, a test failure is recorded and
// the text comes back unchanged, so a fault whose anchor drifted does not quietly test the plain
// demo.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A host folder as scripts/demo leaves it: local.db and server.db from the
// sample generator of casesync-fixtures, an empty city server, INI/KVINI.ini.
class DemoSetUp {
 public:
  // Every DemoSetUp builds its own temporary folder with 20 sample cases. Faults made on one
  // instance never reach another.
  DemoSetUp() {
    fixtures::SampleOptions sample;
    sample.cases = 20;
    sample.generator.unitCode = kUnit;
    fixtures::buildSampleLocalDatabase(*testsupport::openSqliteFile(dir.file("local.db")), sample);
    fixtures::buildSampleServerDatabase(*testsupport::openSqliteFile(dir.file("server.db")), sample);
    fixtures::createServerSchema(*testsupport::openSqliteFile(dir.file("city.db")));
    writeIni(demoIni());
  }

  // The whole file is overwritten each time. Binary mode keeps the CRLF line breaks exactly as
  // given, with no newline translation.
  void writeIni(const std::string& text) const {
    std::filesystem::create_directories(dir.path() / "INI");
    std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary) << text;
  }
  // Each statement opens its own connection to server.db, so the doctor's later run sees the
  // change already committed.
  void onServer(const std::string& sql) const { testsupport::openSqliteFile(dir.file("server.db"))->execute(sql); }

  // By default the run uses the settable clock, which is fixed at a morning long after the sample
  // data. run(now) lets the app-server test compare against the real time instead.
  CheckReport run() const { return run(clock); }
  // The doctor reads the configuration from the host folder and takes the unit, local connection
  // string, identity and clock from the caller. Nothing else is passed in.
  CheckReport run(const text::Clock& now) const {
    const DoctorSetup setup{config::ConfigFile::inHostDir(dir.path()), kUnit,
                            testsupport::sqliteConnectionString(dir.file("local.db")), identity, now};
    return runDoctor(setup);
  }

  testsupport::TempDir dir{"doctor"};
  FixedIdentity identity;
  text::SettableClock clock{{2024, 6, 1, 9, 30, 0, 0}};
};

// Renders the report exactly as the command prints it. It serves both as the failure message and
// as the text searched for subjects and masked passwords.
std::string printed(const CheckReport& report) {
  std::ostringstream out;
  report.print(out);
  return out.str();
}

// The server's Child rebuilt with its second and third columns swapped.
void swapServerChildColumns(const DemoSetUp& demo) {
  auto server = testsupport::openSqliteFile(demo.dir.file("server.db"));
  std::vector<db::ColumnInfo> columns = server->tableColumns("Child");
  std::swap(columns[1], columns[2]);
  std::string list;
  for (const db::ColumnInfo& column : columns) list += (list.empty() ? "" : ",") + column.name;
  server->execute("DROP INDEX ix_NowPos");
  server->execute("DROP INDEX ix_OriginPos");
  server->execute("CREATE TABLE Child2 AS SELECT " + list + " FROM Child");
  server->execute("DROP TABLE Child");
  server->execute("ALTER TABLE Child2 RENAME TO Child");
  // Both indexes are recreated on the rebuilt table, so the index check stays Ok and column order
  // is the only finding.
  server->execute("CREATE INDEX ix_NowPos ON Child(现位置)");
  server->execute("CREATE INDEX ix_OriginPos ON Child(原位置)");
}

TEST(Doctor, DemoSetUpPassesEveryCheck) {
  const DemoSetUp demo;
  const CheckReport report = demo.run();
  EXPECT_EQ(report.exitStatus(), 0) << printed(report);
  // Every line is checked, not only the exit status, because a Warn still exits 0 (see the index
  // fault below).
  for (const CheckLine& line : report.lines()) EXPECT_EQ(line.verdict, Verdict::Ok) << printed(report);
  const std::string text = printed(report);
  // Each server the run connects to was looked at, the forwarding level included.
  for (const char* subject : {"server KvDown: Child", "server KvUp: child_jj", "server KvDown: indexes",
                              "server KvUp: Department", "server KvSvr_20: Child"})
    EXPECT_THAT(text, HasSubstr(subject));
}

// Describes one mis-set demo and the line it must produce. Subject and verdict must match exactly;
// finding and remedy are matched as substrings.
struct Fault {
  const char* name;
  std::function<void(const DemoSetUp&)> make;
  Verdict verdict;
  const char* subject;
  const char* finding;
  const char* remedy;
};

TEST(Doctor, FindsEachFaultWithItsRemedy) {
  // This fault pairs a scrambled Data Source with a PassWord written plain. The expected line is
  // about that PassWord not unscrambling.
  const std::string scrambledAddress = config::ScrambleText("192.0.2.10", config::ScrambleMode::Scramble);
  const std::vector<Fault> faults = {
      {"no configuration file",
       [](const DemoSetUp& d) { std::filesystem::remove(d.dir.path() / "INI" / "KVINI.ini"); }, Verdict::Fail,
       "configuration file", "no INI/KVINI.ini", "--host-dir"},
      {"download server is this computer's own database",
       [](const DemoSetUp& d) {
         // Points [KvDown] at the identity's own address and names the local catalog, written
         // KVUNIT against kvunit in [KvSQLData].
         d.writeIni(replaced(demoIni(), "[KvDown]\r\nData Source=192.0.2.10\r\nInitial Catalog=kvcounty",
                             "[KvDown]\r\nData Source=192.168.1.17\r\nInitial Catalog=KVUNIT"));
       },
       Verdict::Fail, "server addresses", "[KvDown] names this computer's own local database", "Data Source"},
      {"scrambled configuration with a password stored plain",
       [&](const DemoSetUp& d) {
         d.writeIni(replaced(demoIni(), "[KvUp]\r\nData Source=192.0.2.10",
                             "[KvUp]\r\nData Source=" + scrambledAddress + "\r\nPassWord=secret"));
       },
       Verdict::Fail, "scrambled value [KvUp] PassWord", "does not unscramble", "casesync scramble"},
      {"unreachable download server",
       [](const DemoSetUp& d) {
         // Only the [KvDown] connection string changes, to a database file that does not exist.
         // [KvUp] still reaches server.db.
         d.writeIni(replaced(demoIni(), "[KvDown]\r\nData Source=192.0.2.10\r\nInitial Catalog=kvcounty\r\n"
                                        "ConnectionString=Provider=SQLite;Data Source=server.db",
                             "[KvDown]\r\nData Source=192.0.2.10\r\nInitial Catalog=kvcounty\r\n"
                             "ConnectionString=Provider=SQLite;Data Source=gone.db"));
       },
       Verdict::Fail, "server KvDown", "cannot connect", "reachable"},
      {"server Child in another column order", swapServerChildColumns, Verdict::Fail, "server KvDown: Child",
       "another order", "column order"},
      {"server without the location indexes",
       [](const DemoSetUp& d) {
         // Dropping both location indexes is expected to give only a Warn. The last entry drops
         // just ix_OriginPos and expects a Fail.
         d.onServer("DROP INDEX ix_NowPos");
         d.onServer("DROP INDEX ix_OriginPos");
       },
       Verdict::Warn, "server KvDown: indexes", "ix_NowPos is missing", "CREATE INDEX ix_NowPos"},
      {"batch size that is not a number",
       [](const DemoSetUp& d) { d.writeIni(replaced(demoIni(), "MaxCount=100", "MaxCount=1OO")); }, Verdict::Fail,
       "numbers", "MaxCount", "whole number"},
      {"dial-up line without its phone-book entry",
       [](const DemoSetUp& d) {
         // Turns the line into dial-up with a [DialUp] number. The host folder has no phone book
         // carrying the entry TARNWELL.
         d.writeIni(replaced(demoIni(), "FileType=", "FileType=telphone") + "[DialUp]\r\nphone=5550001;\r\n");
       },
       Verdict::Fail, "phone book", "no entry TARNWELL", "add the entry TARNWELL"},
      {"internet line whose required client program is missing",
       [](const DemoSetUp& d) {
         // Asks for an automatically started client program at a path that does not exist.
         d.writeIni(replaced(demoIni(), "FileType=", "FileType=INTERNET") +
                    "[Internet]\r\nClientPrgAuto=1\r\nClientPrgKind=APN\r\nClientPrgName=/nonexistent/apn\r\n");
       },
       Verdict::Fail, "client program", "/nonexistent/apn does not exist", "ClientPrgName"},
      {"server with only the first location index", [](const DemoSetUp& d) { d.onServer("DROP INDEX ix_OriginPos"); },
       Verdict::Fail, "server KvDown: indexes", "ix_OriginPos is missing", "CREATE INDEX ix_OriginPos"},
  };
  // Each fault gets a fresh DemoSetUp, so one fault never masks or adds to another.
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const DemoSetUp demo;
    fault.make(demo);
    const CheckReport report = demo.run();
    const auto& lines = report.lines();
    // Finds the first line with the expected subject and verdict. Other lines may fail as well
    // without affecting this check.
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const CheckLine& line) {
      return line.subject == fault.subject && line.verdict == fault.verdict;
    });
    ASSERT_NE(found, lines.end()) << printed(report);
    EXPECT_THAT(found->finding, HasSubstr(fault.finding));
    EXPECT_THAT(found->remedy, HasSubstr(fault.remedy));
    // The exit status is 1 exactly when the expected line is a Fail. For the Warn-only fault, exit
    // 0 also shows that no other check failed.
    EXPECT_EQ(report.exitStatus(), fault.verdict == Verdict::Fail ? 1 : 0) << printed(report);
  }
}

// The first line about `subject` with `verdict`, or null.
const CheckLine* lineAbout(const CheckReport& report, std::string_view subject, Verdict verdict) {
  // Returns a pointer into the report's own lines, valid only while that report lives.
  for (const CheckLine& line : report.lines())
    if (line.subject == subject && line.verdict == verdict) return &line;
  return nullptr;
}

TEST(Doctor, AppServerAnswersAcceptsTheTokenAndKeepsTime) {
  const DemoSetUp demo;
  // A real application server over server.db that accepts only the token "unit-token".
  testsupport::AppServerProcess server({.db = demo.dir.file("server.db"),
                                       .token = "unit-token",
                                       .name = "",
                                       .log = demo.dir.file("appserver.log"),
                                       .extraArgs = {}});
  // Each call rewrites the whole INI, switching the demo to the application server with the given
  // port and token.
  const auto configure = [&](int port, const std::string& token) {
    demo.writeIni(replaced(demoIni(), "SrvConType=0", "SrvConType=1\r\nServerAddr=127.0.0.1\r\nServerPort=" +
                                                          std::to_string(port) + "\r\nToken=" + token));
  };
  // Uses the system clock, so the clock check compares the server against the actual present time.
  const text::SystemClock now;
  configure(server.port(), "unit-token");
  CheckReport report = demo.run(now);
  EXPECT_EQ(report.exitStatus(), 0) << printed(report);
  EXPECT_NE(lineAbout(report, "application server", Verdict::Ok), nullptr) << printed(report);
  EXPECT_NE(lineAbout(report, "application server clock", Verdict::Ok), nullptr) << printed(report);

  // A computer whose clock still shows the day the sample cases were made.
  report = demo.run(demo.clock);
  // The fixed demo clock lies far behind the server's real time. The same server that was Ok above
  // must now give a Warn with a remedy about clocks.
  const CheckLine* skew = lineAbout(report, "application server clock", Verdict::Warn);
  ASSERT_NE(skew, nullptr) << printed(report);
  EXPECT_THAT(skew->remedy, HasSubstr("clocks"));

  // A wrong token must be reported as refused, and the token itself must never appear in the
  // printed report.
  configure(server.port(), "another-unit's-token");
  report = demo.run(now);
  const CheckLine* refused = lineAbout(report, "application server", Verdict::Fail);
  ASSERT_NE(refused, nullptr) << printed(report);
  EXPECT_THAT(refused->finding, HasSubstr("refused the unit's token"));
  EXPECT_THAT(refused->remedy, HasSubstr("[AppServer] Token"));
  EXPECT_THAT(printed(report), Not(HasSubstr("another-unit's-token")));

  // The port is read before stopping, so the INI then points at a port where nothing answers.
  const int port = server.port();
  server.stop();
  configure(port, "unit-token");
  report = demo.run(now);
  const CheckLine* silent = lineAbout(report, "application server", Verdict::Fail);
  ASSERT_NE(silent, nullptr) << printed(report);
  EXPECT_THAT(silent->finding, HasSubstr("no answer"));
  EXPECT_THAT(silent->remedy, HasSubstr("start casesync-appserver"));
}

// Reads the whole file as raw bytes, so any rewrite, even one that only touches line endings,
// shows up.
std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Doctor, ChangesNoFileAndCreatesNoDatabase) {
  const DemoSetUp demo;
  // Points [KvSvr_20] at a database file that does not exist. If a connection attempt created that
  // file, the check at 377 catches it.
  demo.writeIni(replaced(demoIni(), "Data Source=city.db", "Data Source=missing-city.db"));
  const std::filesystem::path ini = demo.dir.path() / "INI" / "KVINI.ini";
  // The write time is compared as well as the content, so a rewrite with identical bytes is also
  // detected.
  const auto iniWritten = std::filesystem::last_write_time(ini);
  const std::string iniBefore = bytesOf(ini), localBefore = bytesOf(demo.dir.file("local.db")),
                    serverBefore = bytesOf(demo.dir.file("server.db"));
  const CheckReport report = demo.run();
  EXPECT_THAT(printed(report), HasSubstr("FAIL server KvSvr_20: cannot connect"));
  EXPECT_FALSE(std::filesystem::exists(demo.dir.file("missing-city.db")));
  EXPECT_EQ(std::filesystem::last_write_time(ini), iniWritten);
  EXPECT_EQ(bytesOf(ini), iniBefore);
  EXPECT_EQ(bytesOf(demo.dir.file("local.db")), localBefore);
  EXPECT_EQ(bytesOf(demo.dir.file("server.db")), serverBefore);
}

TEST(CheckReport, MasksEveryPasswordItIsGiven) {
  CheckReport report;
  // Password forms covered: "Password=", "PWD" with spaces around "=", a single-quoted value
  // containing ";" and a doubled quote, and a double-quoted value.
  report.fail("server KvDown", "cannot connect to Provider=SQLOLEDB;User ID=sa;Password=Geheim-1;Data Source=x",
              "or PWD = 'a;b''c';Initial Catalog=kv, pwd=\"q\"");
  const std::string text = printed(report);
  // Fragments from inside the quoted values are checked, so a mask that stops at the inner ";" or
  // at the doubled quote is caught.
  for (const char* secret : {"Geheim-1", "a;b", "c'", "\"q\""}) EXPECT_THAT(text, Not(HasSubstr(secret)));
  EXPECT_THAT(text, HasSubstr("User ID=sa;Password=***;Data Source=x"));
  // For example, "PWD = 'a;b''c';Initial Catalog=kv" prints as "PWD =***;Initial Catalog=kv". The
  // whole quoted value, with the space before it, becomes *** and the rest of the string is kept.
  EXPECT_THAT(text, HasSubstr("PWD =***;Initial Catalog=kv"));
}

// The command as a program: exit status, and no password in what it prints
// even where the configuration carries one in every form it knows.
std::pair<int, std::string> runCli(const std::filesystem::path& hostDir) {
  // Runs the built program through the shell with stderr merged into stdout, so a password printed
  // to either stream is caught.
  const std::string command =
      std::string(CASESYNC_CLI) + " doctor --host-dir '" + hostDir.string() + "' --unit " + kUnit + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A program that did not exit normally, for example one killed by a signal, is reported as -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(DoctorCommand, ExitsZeroOnTheDemoAndNeverPrintsAPassword) {
  const DemoSetUp demo;
  auto [status, output] = runCli(demo.dir.path());
  EXPECT_EQ(status, 0) << output;
  EXPECT_THAT(output, HasSubstr("OK   server KvUp: connected to Provider=SQLite"));

  // An internet line, so the connection test composes [KvUp] with its
  // password; with a port it retries the same string, not the Windows login.
  std::string ini = replaced(demoIni(), "FileType=", "FileType=INTERNET");
  // [KvUp] gains a provider that cannot load, a user, a password and a port. The composed
  // connection test then fails with a message that would carry the password if it were not masked.
  ini = replaced(ini, "[KvUp]\r\n", "[KvUp]\r\nProvider=NoSuchProvider\r\nUser ID=sa\r\nPassWord=Geheim-123\r\nPort=1433\r\n");
  // The password is appended to the [KvDown] connection string, which points at a missing file.
  // That connection fails too, and its error must mask the password.
  ini = replaced(ini, "Data Source=server.db\r\n[KvSvr_20]", "Data Source=gone.db;Password=Geheim-123\r\n[KvSvr_20]");
  demo.writeIni(ini);
  std::tie(status, output) = runCli(demo.dir.path());
  EXPECT_EQ(status, 1) << output;
  EXPECT_THAT(output, HasSubstr("FAIL connection test ([KvUp] composed): cannot connect to Provider=NoSuchProvider"));
  EXPECT_THAT(output, HasSubstr("FAIL server KvDown: cannot connect"));
  EXPECT_THAT(output, Not(HasSubstr("Geheim-123")));
}

}  // namespace
}  // namespace casesync::doctor
