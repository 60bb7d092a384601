/*
 * Tests how stored configuration values are decoded. isPlainConfiguration judges the KvUp Data
 * Source by its dots. readDecoded unscrambles each value from its raw bytes when that address is
 * present and not plain, and otherwise returns the value as stored.
 */
#include <gtest/gtest.h>

#include <random>

#include "HostDir.h"
#include "config/ConfigFile.h"
#include "config/ConfigValueDecoder.h"
#include "config/Scramble.h"
#include "config/SettingValues.h"
#include "text/Gbk.h"

using namespace casesync::config;

// The cases pin the rule down by example: three dots with text after the last is needed, yet
// "a.b.c.9x" is plain while "10.0.0.a" is not, so the text after the last dot matters too.
TEST(DecodeConfigValue, DotRuleDecidesPlainOrScrambled) {
  struct Case { const char* dataSource; bool plain; };
  for (auto [dataSource, plain] : {
           Case{"127.0.0.1", true}, Case{"192.168.10.5", true}, Case{"a.b.c.9x", true},
           Case{"192.168.10.", false},   // three dots, nothing after the last
           Case{"1.2.3.4.5", false},     // four dots, all numeric
           Case{"192.168.10", false}, Case{"dbserver", false}, Case{"10.0.0.a", false}, Case{"", false},
       })
    EXPECT_EQ(isPlainConfiguration(dataSource), plain) << dataSource;
}

class DecodeTest : public ::testing::Test {
 protected:
  // Uses the fixture's seeded generator, so the stored forms are the same on every run.
  std::string scrambled(const std::string& gbk) { return ScrambleText(gbk, ScrambleMode::Scramble, random); }
  ConfigReading readingOf(const std::string& bytes) {
    host.write("INI/KVINI.ini", bytes);
    return ConfigFile::inHostDir(host.path()).open();
  }

  HostDir host;
  std::mt19937 random{11};
};

TEST_F(DecodeTest, ScrambledConfigurationUnscramblesEveryValueFromTheRawBytes) {
  // The Chinese name is unscrambled from the GBK bytes in the file and only
  // then becomes UTF-8; the scrambled bytes themselves are no valid GBK text.
  const std::string name = casesync::text::utf8ToGbk("用户甲");
  // "4TTT057" is the stored form of "abc" and is not a plain address, so every value in this file
  // is read as scrambled.
  const ConfigReading reading = readingOf("[KvUp]\r\nData Source=4TTT057\r\nUser ID=" + scrambled(name) +
                                          "\r\nPort=1433\r\n[DialUp]\r\nphone=" + scrambled("96169;96170;") + "\r\n");
  EXPECT_EQ(reading.readDecoded(setting::KvUpDataSource), "abc");
  EXPECT_EQ(reading.readDecoded(setting::KvUpUserId), "用户甲");
  // "1433" has only four characters, too few to hold a value, so it decodes to empty.
  EXPECT_EQ(reading.readDecoded(setting::KvUpPort), "");  // a plain 4-digit port is lost
  EXPECT_EQ(splitPhoneList(reading.readDecoded(setting::DialPhone)), (std::vector<std::string>{"96169", "96170"}));
}

TEST_F(DecodeTest, PlainConfigurationAndMissingAddressLeaveValuesAlone) {
  // Runs once with a plain address and once with none; both must leave values exactly as stored.
  for (const std::string& kvUp : {std::string("Data Source=192.168.10.5\r\n"), std::string()}) {
    const ConfigReading reading = readingOf("[KvUp]\r\n" + kvUp + "User ID=4TTT057\r\nPort=1433\r\n");
    EXPECT_EQ(reading.readDecoded(setting::KvUpUserId), "4TTT057") << kvUp;
    EXPECT_EQ(reading.readDecoded(setting::KvUpPort), "1433") << kvUp;
  }
}
