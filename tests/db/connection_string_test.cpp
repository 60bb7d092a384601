// The OLE DB connection-string form as the configuration writes it, and the
// choice of backend made from it.

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/ValueText.h"

namespace casesync::db {
namespace {

// Keys match in any letter case with their blanks trimmed, a quoted value keeps its ";" and a
// doubled quote inside stands for one, and the empty entries between ";;" are skipped.
TEST(ConnectionString, ParsesTheOleDbForm) {
  auto cs = ConnectionString::parse(
      "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=\"p;w\"\"d\";Initial Catalog=kv;"
      " Data Source = host,1433 ;;");
  // The provider name drops the ".1" after the dot.
  EXPECT_EQ(cs.providerName(), "SQLOLEDB");
  EXPECT_EQ(cs.get("data source"), "host,1433");
  EXPECT_EQ(cs.get("PASSWORD"), "p;w\"d");
  EXPECT_EQ(cs.get("Initial Catalog"), "kv");
  // get takes a fallback for an absent key, and has shows the fallback did not create one.
  EXPECT_EQ(cs.get("Port", "1433"), "1433");
  EXPECT_FALSE(cs.has("Port"));
  // Shown in messages without the secret.
  EXPECT_EQ(cs.redacted(),
            "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=***;Initial Catalog=kv;"
            "Data Source=host,1433");

  auto quoted = ConnectionString::parse("Provider=SQLite;Data Source='C:\\a b\\it''s.db';DATA SOURCE=later.db");
  // A repeated key replaces the earlier value rather than adding an entry, so only Provider and
  // Data Source remain.
  EXPECT_EQ(quoted.get("Data Source"), "later.db");  // the last one given wins
  EXPECT_EQ(quoted.entries().size(), 2u);
}

TEST(ConnectionString, MalformedStringsAreConnectionFailures) {
  // An unclosed quote, an entry without "=", an empty key and text after a closing quote are each
  // a parse error with SQLSTATE 08001.
  for (const char* bad : {"Provider=SQLite;Password=\"open", "Provider=SQLite;junk", "=x", "Data Source='a'b"}) {
    try {
      ConnectionString::parse(bad);
      ADD_FAILURE() << bad;
    } catch (const Error& e) {
      EXPECT_EQ(e.sqlState(), "08001") << bad;
    }
  }
}

TEST(ConnectionString, UnknownProviderIsRefusedWithoutShowingThePassword) {
  try {
    // The message names the provider so the bad setting can be found, but must not carry the
    // password.
    openConnection("Provider=Oracle.Thing;User ID=u;Password=secret");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.sqlState(), "08001");
    EXPECT_NE(std::string(e.what()).find("Oracle.Thing"), std::string::npos);
    EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
  }
  // An SQLite connection with an empty Data Source is refused.
  EXPECT_THROW(openConnection("Provider=SQLite;Data Source="), Error);
}

// Values read as numbers and booleans the way the exchange reads them.
TEST(ValueText, NumbersAndBooleansFromText) {
  // Surrounding blanks are trimmed, a fractional part is dropped ("12.9" gives 12) and empty text
  // gives 0.
  EXPECT_EQ(integerFromText(" 42 "), 42);
  EXPECT_EQ(integerFromText("-7"), -7);
  EXPECT_EQ(integerFromText("12.9"), 12);
  EXPECT_EQ(integerFromText(""), 0);
  EXPECT_DOUBLE_EQ(realFromText("1.5"), 1.5);
  // "1", "-1" and "True" read as true; empty reads as false.
  EXPECT_TRUE(booleanFromText("1"));
  EXPECT_TRUE(booleanFromText("True"));
  EXPECT_TRUE(booleanFromText("-1"));
  EXPECT_FALSE(booleanFromText("0"));
  EXPECT_FALSE(booleanFromText("false"));
  EXPECT_FALSE(booleanFromText(""));
  // Text that is not a number or boolean at all, including Chinese characters, throws rather than
  // reading as 0.
  for (const char* bad : {"12a", "abc", "一"}) {
    EXPECT_THROW(integerFromText(bad), Error) << bad;
    EXPECT_THROW(booleanFromText(bad), Error) << bad;
  }
}

}  // namespace
}  // namespace casesync::db
