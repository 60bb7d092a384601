// Whole runs of `casesync run` with passwords in every place the
// configuration holds one, one run reaching its servers and one failing to:
// afterwards no file in the host folder — logs, databases, the configuration
// file the run rewrites — and nothing the program printed holds a password.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "HostFolder.h"
#include "config/Scramble.h"
#include "db/RowEditor.h"
#include "fixtures/CaseGenerator.h"

namespace casesync::hostile {
namespace {
namespace fs = std::filesystem;

// Distinct texts that nothing but a leak could put into a file. (The
// scrambled one keeps to lower case and digits: some mixes of cases have no
// scrambled form.)
const std::string kUploadPassword = "uppass7781q";        // [KvUp] PassWord, stored scrambled
const std::string kDownloadPassword = "Down-Pass-4410q";  // [KvDown] ConnectionString
const std::string kDialPassword = "Dial-Pass-2093q";      // [DialUp] password

std::string scrambled(const std::string& plain, std::mt19937& random) {
  return config::ScrambleText(plain, config::ScrambleMode::Scramble, random);
}

// The configuration: the upload server's values scrambled (its raw address
// is no dotted address, so the whole configuration counts as scrambled), the
// download server's password in a connection string, the dial-up password
// plain, and a one-time notice that makes the run rewrite the file.
std::string configuration(const std::string& downloadConnection) {
  std::mt19937 random(7);
  return "[KvSQLData]\nData Source=127.0.0.1\nInitial Catalog=kvunit\n"
         "[KvUp]\nProvider=SQLite\nInitial Catalog=kvcounty\n"
         "User ID=" + scrambled("county", random) + "\nPassWord=" + scrambled(kUploadPassword, random) +
         "\nData Source=" + scrambled("server.db", random) + "\n"
         "[KvDown]\nData Source=192.0.2.10\nInitial Catalog=kvcounty\nConnectionString=" + downloadConnection + "\n"
         "[DialUp]\nusername=dialer\npassword=" + kDialPassword + "\n"
         "[AppServer]\nSrvConType=0\nMaxCount=100\n"
         "[Setting]\nAutoRun=1\nAutoRunInfo=please upload today\n";
}

int runCasesync(const std::string& name) {
  const std::string command = std::string("'") + CASESYNC_PROGRAM + "' run --host-dir . --unit 32010201 >" + name +
                              ".out 2>" + name + ".err";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every file below the folder that holds `secret`, by its relative name.
std::vector<std::string> filesHolding(const HostFolder& folder, const std::string& secret, bool skipConfiguration) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), folder.path());
    if (skipConfiguration && relative == fs::path("INI") / "KVINI.ini") continue;
    if (folder.readFile(relative).find(secret) != std::string::npos) found.push_back(relative.string());
  }
  return found;
}

void putCases(HostFolder& folder) {
  fixtures::CaseGenerator generator;
  for (int i = 0; i < 20; ++i) {
    auto c = generator.next();
    if (i % 2 == 0) {  // for the download
      c["现位置"] = generator.paddedUnitCode();
      c["数据状态"] = "F";
      c["上传时间"] = "2024-04-01 08:00:00.000";
      db::insertRow(folder.server(), "Child", c.child);
    } else {  // for the upload
      c["数据状态"] = "T";
      db::insertRow(folder.local(), "Child", c.child);
    }
  }
}

TEST(Secrets, NoConfiguredPasswordInAnythingARunWrites) {
  HostFolder folder("no-password");
  putCases(folder);

  folder.writeIni(configuration("Provider=SQLite;User ID=down;Password=" + kDownloadPassword +
                                ";Data Source=server.db"));
  const int reached = runCasesync("reached");
  EXPECT_EQ(reached, 0) << folder.readFile("reached.out") << folder.readFile("reached.err");

  // A download server that refuses the connection: error paths are where a
  // connection string would be shown.
  folder.writeIni(configuration("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=" +
                                kDownloadPassword + ";Initial Catalog=kvcounty;Data Source=127.0.0.1,1"));
  const int refused = runCasesync("refused");
  EXPECT_NE(refused, 0) << "the download server cannot be reached";
  EXPECT_FALSE(folder.readFile("refused.out").empty()) << "the failed run says what failed";

  // The stored scrambled form is the only form of the upload password the
  // configuration file may hold after the run rewrote it.
  for (const std::string& secret : {kUploadPassword, kDownloadPassword, kDialPassword}) {
    const bool storedPlain = secret != kUploadPassword;
    EXPECT_EQ(filesHolding(folder, secret, storedPlain), std::vector<std::string>{})
        << "password " << secret << " found";
  }
}

}  // namespace
}  // namespace casesync::hostile
