// Host services from the configuration file: server kinds to connection
// strings, and the date and time texts this system stores.
#include <gtest/gtest.h>

#include <fstream>

#include "host/ConfigHostServices.h"
#include "support/TempDir.h"

namespace casesync {
namespace {

// Host services rooted in a temporary folder, with unit 32010201 and rights 10. writeIni writes
// INI/KVINI.ini with the exact bytes given, CR LF included.
class HostServicesTest : public ::testing::Test {
 protected:
  void writeIni(const std::string& text) {
    std::filesystem::create_directories(dir.path() / "INI");
    std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary) << text;
  }
  testsupport::TempDir dir{"entry"};
  // The services are built before any test writes the INI file, so these tests depend on the file
  // being read when a kind is looked up.
  host::ConfigHostServices host{dir.path(), host::ShareData{"32010201", 10}};
};

TEST_F(HostServicesTest, ServerKindResolvesFromItsSection) {
  // KvDown and KvSvr_30 give a ConnectionString to use as it stands; KvUp and KvSvr_20 give
  // separate keys from which the string is assembled.
  writeIni(
      "[KvDown]\r\nConnectionString=Provider=SQLOLEDB.1;Data Source=10.1.1.1,1433;Initial Catalog=kv\r\n"
      "[KvUp]\r\nProvider=SQLOLEDB.1\r\nUser ID=sa\r\nPassWord=secret\r\nData Source=10.1.1.2\r\n"
      "Initial Catalog=kvup\r\nPort=1433\r\n"
      "[KvSvr_20]\r\nProvider=SQLOLEDB.1\r\nUser ID=city\r\nPassWord=a;b\r\nData Source=10.1.1.3\r\n"
      "Initial Catalog=kvcity\r\n"
      "[KvSvr_30]\r\nConnectionString=Provider=SQLite;Data Source=county/server.db\r\n");
  EXPECT_EQ(host.connectionStringFor("KvDown"), "Provider=SQLOLEDB.1;Data Source=10.1.1.1,1433;Initial Catalog=kv");
  // Asking for "kvup" finds [KvUp], so section names match regardless of case. The PassWord key
  // comes out as Password, and Port is appended to Data Source after a comma.
  EXPECT_EQ(host.connectionStringFor("kvup"),
            "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=secret;Initial Catalog=kvup;"
            "Data Source=10.1.1.2,1433");
  // A password holding ';' cannot add a key of its own to the string.
  EXPECT_EQ(host.connectionStringFor("KvSvr_20"),
            "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=city;Password=\"a;b\";Initial Catalog=kvcity;"
            "Data Source=10.1.1.3");
  // A relative SQLite file belongs to the host program's folder.
  EXPECT_EQ(host.connectionStringFor("KvSvr_30"),
            "Provider=SQLite;Data Source=" + (dir.path() / "county" / "server.db").string());
}

TEST_F(HostServicesTest, UnknownServerKindIsAClearError) {
  writeIni("[KvUp]\r\nProvider=SQLOLEDB.1\r\nData Source=10.1.1.2\r\n");
  try {
    // No KvSvr_10 section exists, so the lookup must throw, and the message must name the kind.
    host.connectionStringFor("KvSvr_10");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("KvSvr_10"), std::string::npos) << e.what();
  }
}

TEST_F(HostServicesTest, GetSvrParamRepointsAnOpenConnection) {
  writeIni(
      "[KvDown]\r\nConnectionString=Provider=SQLite;Data Source=down.db\r\n"
      "[KvUp]\r\nConnectionString=Provider=SQLite;Data Source=up.db\r\n");
  db::ConfiguredConnection connection;
  // The first call points the connection at down.db and the statement opens it. The second call
  // repoints it to up.db and leaves it closed, and open() then creates up.db in the host folder.
  host.GetSvrParam(connection, "KvDown");
  connection.get().execute("create table t(x int)");
  host.GetSvrParam(connection, "KvUp");
  EXPECT_FALSE(connection.isConnected());
  connection.open();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "up.db"));
  EXPECT_EQ(host.GetShareData().unitCode, "32010201");
  EXPECT_EQ(host.GetShareData().rights, 10);
}

TEST_F(HostServicesTest, StoredDateAndTimeTexts) {
  using T = text::LocalDateTime;
  // A trailing space after the date is accepted, giving the same value as without it.
  EXPECT_EQ(host.FormatStrToDate("2024-03-01"), (T{2024, 3, 1}));
  EXPECT_EQ(host.FormatStrToDate("2024-03-01 "), (T{2024, 3, 1}));
  EXPECT_EQ(host.FormatStrToDate(""), T{});
  // Time-only texts fall on 1899-12-30; missing seconds and milliseconds become 0.
  EXPECT_EQ(host.FormatStrToTime("10:20:30.456"), (T{1899, 12, 30, 10, 20, 30, 456}));
  EXPECT_EQ(host.FormatStrToTime("10:20"), (T{1899, 12, 30, 10, 20, 0, 0}));
  EXPECT_EQ(host.FormatStrToTime(""), T{});
  // "10:20" parses as a time but must be rejected as a date; 2024-02-30 is rejected because that
  // day does not exist.
  for (const char* bad : {"2024-02-30", "01.03.2024", "10:20", "yesterday"}) {
    SCOPED_TRACE(bad);
    try {
      host.FormatStrToDate(bad);
      FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << "the message names the text";
    }
  }
  // Hour 25 is out of range for a time.
  EXPECT_THROW(host.FormatStrToTime("25:00"), std::invalid_argument);
}

}  // namespace
}  // namespace casesync
