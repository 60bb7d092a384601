// The connection test: which connection strings it makes from [KvUp], in
// which order it tries them, and what the user sees when both fail.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <random>
#include <stdexcept>

#include "config/ConfigReading.h"
#include "config/Scramble.h"
#include "config/ConnectionSettings.h"
#include "net/ServerConnectionTest.h"
#include "support/RecordingView.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync::net {
namespace {

constexpr const char* kPassword = "s3cret;pw";

std::string kvUp(const std::string& port, const std::string& dataSource = "10.1.2.3",
                 const std::string& password = kPassword) {
  return "[KvUp]\r\nProvider=SQLOLEDB.1\r\nUser ID=sa\r\nPassWord=" + password + "\r\nData Source=" + dataSource +
         "\r\nInitial Catalog=kvserver\r\nPort=" + port + "\r\n";
}

using config::ServerSettings;

ServerSettings settingsOf(const std::string& ini) { return readUploadServerSettings(config::ConfigReading(ini, "KVINI.ini")); }

TEST(ConnectionSettings, LoginFormWithAndWithoutPort) {
  EXPECT_EQ(composeConnectionString(settingsOf(kvUp("1433"))),
            "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=\"s3cret;pw\";"
            "Initial Catalog=kvserver;Data Source=10.1.2.3,1433");
  EXPECT_EQ(composeConnectionString(settingsOf(kvUp(""))),
            "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=\"s3cret;pw\";"
            "Initial Catalog=kvserver;Data Source=10.1.2.3");
}

TEST(ConnectionSettings, IntegratedSecurityFormNamesItsProviderAndCarriesNoPassword) {
  EXPECT_EQ(composeIntegratedSecurityString(settingsOf(kvUp(""))),
            "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=kvserver;"
            "User ID=sa;Data Source=10.1.2.3;");
}

TEST(ConnectionSettings, ScrambledConfigurationIsUnscrambledBeforeUse) {
  // A host name as the address makes the whole configuration a scrambled one.
  std::mt19937 random(7);
  const auto scrambled = [&](const std::string& plain) {
    return config::ScrambleText(plain, config::ScrambleMode::Scramble, random);
  };
  const ServerSettings s =
      settingsOf("[KvUp]\r\nProvider=SQLOLEDB.1\r\nUser ID=" + scrambled("sa") + "\r\nPassWord=" + scrambled("pw") +
                 "\r\nData Source=" + scrambled("db.example.org") + "\r\nInitial Catalog=kvserver\r\nPort=" +
                 scrambled("1433") + "\r\n");
  EXPECT_EQ(s.userId, "sa");
  EXPECT_EQ(s.password, "pw");
  EXPECT_EQ(s.dataSource, "db.example.org");
  EXPECT_EQ(s.port, "1433");
}

// A host folder with INI/KVINI.ini.
class ConnectionTest : public ::testing::Test {
 protected:
  void writeIni(const std::string& ini) {
    std::filesystem::create_directories(dir.path() / "INI");
    std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary) << ini;
  }
  config::ConfigFile configFile() const { return config::ConfigFile::inHostDir(dir.path()); }

  testsupport::TempDir dir{"net"};
  testsupport::RecordingView view;
};

struct Attempt {
  std::string connectionString;
  std::chrono::seconds timeout;
};

TEST_F(ConnectionTest, AttemptsAndTheMessageAfterADoubleFailure) {
  const std::string login = composeConnectionString(settingsOf(kvUp("")));
  const std::string loginWithPort = composeConnectionString(settingsOf(kvUp("1433")));
  const std::string integrated = composeIntegratedSecurityString(settingsOf(kvUp("")));
  struct Case {
    const char* name;
    std::string port;
    int failures;  // how many attempts fail, from the first
    std::vector<std::string> tried;
    bool result;
  };
  const std::vector<Case> cases = {
      {"first attempt connects", "", 0, {login}, true},
      {"no port: the second attempt logs in as the Windows account", "", 1, {login, integrated}, true},
      {"port set: the same string twice", "1433", 1, {loginWithPort, loginWithPort}, true},
      {"no port, both fail", "", 2, {login, integrated}, false},
      {"port set, both fail", "1433", 2, {loginWithPort, loginWithPort}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeIni(kvUp(c.port));
    testsupport::RecordingView view;
    std::vector<Attempt> attempts;
    const auto open = [&](std::string_view connectionString, std::chrono::seconds timeout) {
      attempts.push_back({std::string(connectionString), timeout});
      if (static_cast<int>(attempts.size()) <= c.failures)
        throw db::Error({db::ErrorRecord{"28000", "Login failed for user 'sa'.", 18456}});
      return testsupport::openSqliteFile(dir.file("up.db"));
    };
    EXPECT_EQ(ServerConnectionTest(configFile(), view, open), c.result);
    ASSERT_EQ(attempts.size(), c.tried.size());
    for (std::size_t i = 0; i < attempts.size(); ++i) {
      EXPECT_EQ(attempts[i].connectionString, c.tried[i]);
      EXPECT_EQ(attempts[i].timeout, std::chrono::seconds(60));
    }
    if (c.result) {
      EXPECT_TRUE(view.boxes().empty());
    } else {
      ASSERT_EQ(view.boxes().size(), 1u);
      EXPECT_EQ(view.boxes()[0].text, "与服务器数据库连接错误!!");
      EXPECT_EQ(view.boxes()[0].caption, "提示");
      EXPECT_EQ(view.boxes()[0].icon, host::MessageIcon::Error);
    }
  }
}

TEST_F(ConnectionTest, PasswordNeverReachesTheUser) {
  // A provider whose error text echoes the whole connection string.
  writeIni(kvUp(""));
  const auto open = [](std::string_view connectionString, std::chrono::seconds) -> std::unique_ptr<db::Connection> {
    throw std::runtime_error("cannot connect with " + std::string(connectionString));
  };
  EXPECT_FALSE(ServerConnectionTest(configFile(), view, open));
  for (const auto& box : view.boxes()) EXPECT_EQ(box.text.find("s3cret"), std::string::npos) << box.text;
  for (const auto& line : view.log()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(ConnectionTest, RealBackends) {
  // An unknown provider, with a port so that the second attempt does not go
  // looking for a server on the network: both fail, nothing escapes.
  writeIni("[KvUp]\r\nProvider=NoSuchProvider\r\nData Source=10.1.2.3\r\nPort=1433\r\n");
  EXPECT_FALSE(ServerConnectionTest(configFile(), view));
  EXPECT_EQ(view.boxes().size(), 1u);

  // An embedded database named by a relative file (a scrambled value, as a
  // name that is not a dotted address makes the configuration scrambled). It
  // lies in the host folder, as the run finds it, whatever the current
  // folder is; while it is missing the test fails and creates nothing.
  std::mt19937 random(11);
  writeIni("[KvUp]\r\nProvider=SQLite\r\nData Source=" +
           config::ScrambleText("up.db", config::ScrambleMode::Scramble, random) + "\r\n");
  testsupport::TempDir elsewhere("net-cwd");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  const bool missingOpened = ServerConnectionTest(configFile(), view);
  testsupport::openSqliteFile(dir.file("up.db"));
  const bool opened = ServerConnectionTest(configFile(), view);
  std::filesystem::current_path(previous);
  EXPECT_FALSE(missingOpened);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.file("up.db")));
  EXPECT_EQ(view.boxes().size(), 2u);
}

}  // namespace
}  // namespace casesync::net
