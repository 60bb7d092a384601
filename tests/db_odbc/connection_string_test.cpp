// OLE DB-form connection strings as the configuration and the host services
// write them, translated to what unixODBC's drivers read.
#include <gtest/gtest.h>

#include "db/Error.h"
#include "db/odbc/OdbcConnectionString.h"

namespace casesync::db::odbc {
namespace {

struct Translation {
  const char* oleDb;
  const char* driver;
  const char* odbc;
};

// Each Values entry below becomes its own Translates case, compared byte for byte, so key order
// and every trailing option in the expected ODBC string matter.
class OdbcConnectionStringTest : public ::testing::TestWithParam<Translation> {};

TEST_P(OdbcConnectionStringTest, Translates) {
  EXPECT_EQ(odbcConnectionString(GetParam().oleDb, GetParam().driver), GetParam().odbc);
}

// In these rows the SQL Server providers are rebuilt as DRIVER, SERVER, DATABASE and credentials,
// followed by MARS_Connection, and with FreeTDS also ClientCharset. MSDASQL strings keep their own
// ODBC keys, a bare Data Source becomes DSN, and quoted Extended Properties are unwrapped. A
// string without Provider passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Forms, OdbcConnectionStringTest,
    ::testing::Values(
        // The connection test's first form, with a port: FreeTDS takes the port apart.
        Translation{"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=pw;"
                    "Initial Catalog=kv;Data Source=10.0.0.5,1433",
                    "FreeTDS",
                    "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;DATABASE=kv;UID=sa;PWD=pw;"
                    "MARS_Connection=yes;ClientCharset=UTF-8"},
        // Microsoft's driver reads host,port itself; a braced driver name may hold blanks.
        Translation{"Provider=SQLOLEDB.1;User ID=sa;Password=pw;Initial Catalog=kv;Data Source=db.example,1433",
                    "ODBC Driver 18 for SQL Server",
                    "DRIVER={ODBC Driver 18 for SQL Server};SERVER=db.example,1433;DATABASE=kv;UID=sa;PWD=pw;"
                    "MARS_Connection=yes"},
        // The integrated-security form names a user but must not log in as one.
        Translation{"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=kv;"
                    "User ID=clerk;Data Source=(local);",
                    "FreeTDS",
                    "DRIVER={FreeTDS};SERVER=localhost;DATABASE=kv;Trusted_Connection=yes;MARS_Connection=yes;"
                    "ClientCharset=UTF-8"},
        // A password that would end its pair early is braced, not spliced.
        Translation{"Provider=MSOLEDBSQL;User ID=sa;Password=\"x;DATABASE=master;{y}\";Data Source=h",
                    "FreeTDS",
                    "DRIVER={FreeTDS};SERVER=h;UID=sa;PWD={x;DATABASE=master;{y}}};MARS_Connection=yes;"
                    "ClientCharset=UTF-8"},
        Translation{"Provider=MSDASQL;DSN=county;User ID=u;Password=p", "FreeTDS", "DSN=county;UID=u;PWD=p"},
        Translation{"Provider=MSDASQL.1;Data Source=county", "FreeTDS", "DSN=county"},
        Translation{"Provider=MSDASQL;Driver={SQLite3};Database=/data/本地.db;StepAPI=1", "FreeTDS",
                    "Driver={SQLite3};Database=/data/本地.db;StepAPI=1"},
        Translation{"Provider=MSDASQL;Extended Properties=\"DSN=x;UID=a\"", "FreeTDS", "DSN=x;UID=a"},
        Translation{"DSN=county;PWD=p", "FreeTDS", "DSN=county;PWD=p"}));

// Unknown providers and an empty string must throw db::Error carrying SQLSTATE 08001, the
// connection-failure class. ADD_FAILURE flags the case where nothing is thrown at all.
TEST(OdbcConnectionString, ProvidersNotReachedThroughOdbcAreRefusedAsConnectionFailures) {
  for (const char* cs : {"Provider=SQLite;Data Source=/tmp/x.db", "Provider=OraOLEDB.Oracle;Data Source=x", ""}) {
    try {
      odbcConnectionString(cs, "FreeTDS");
      ADD_FAILURE() << cs;
    } catch (const Error& e) {
      EXPECT_EQ(e.sqlState(), "08001") << cs;
    }
  }
}

// The variable is read on each call and cleared again at the end, so later tests in the same
// process see the FreeTDS default.
TEST(OdbcConnectionString, DriverSettingDefaultsToFreeTds) {
  ::unsetenv("CASESYNC_ODBC_DRIVER");
  EXPECT_EQ(sqlServerDriverSetting(), "FreeTDS");
  ::setenv("CASESYNC_ODBC_DRIVER", "ODBC Driver 18 for SQL Server", 1);
  EXPECT_EQ(sqlServerDriverSetting(), "ODBC Driver 18 for SQL Server");
  ::unsetenv("CASESYNC_ODBC_DRIVER");
}

// Only the value is replaced, whether it is plain, braced with doubled closing braces, or
// double-quoted with doubled quotes. The last case shows that a key merely ending in PWD is left
// alone.
TEST(OdbcConnectionString, MasksEveryFormOfPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"DRIVER={FreeTDS};UID=sa;PWD=s3cret;DATABASE=kv", "DRIVER={FreeTDS};UID=sa;PWD=***;DATABASE=kv"},
      {"UID=sa;pwd={a;b}}c};SERVER=h", "UID=sa;pwd=***;SERVER=h"},
      {"User ID=sa;Password=\"a;\"\"b\";Data Source=h", "User ID=sa;Password=***;Data Source=h"},
      {"login failed, Password=tail", "login failed, Password=***"},
      {"NoPWD=here is not a password key", "NoPWD=here is not a password key"},
  };
  for (const auto& [message, masked] : cases) EXPECT_EQ(maskSecrets(message), masked);
}

}  // namespace
}  // namespace casesync::db::odbc
