/*
 * Tests ConfigFile, which finds KVINI.ini under a host folder's INI subfolder and reads or edits
 * it. Each test installs bytes through the fixture's HostDir. It then either takes a ConfigReading
 * snapshot with open() or calls the file's own read and write methods, which see the file as it is
 * at each call. Reads are checked for GBK text, names matched in any letter case, defaults and
 * whole-number rules. Writes through resetNotice and writeString are compared byte for byte with
 * the expected file, so everything but the changed values must survive.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>

#include "HostDir.h"
#include "config/ConfigError.h"
#include "config/ConfigFile.h"
#include "config/Scramble.h"
#include "config/SettingValues.h"
#include "text/Gbk.h"

using namespace casesync::config;
using casesync::text::utf8ToGbk;

namespace {

// A file as the Windows tools of an installation leave it: GBK, CR LF,
// comments of both kinds, blanks around names and values, quotes, a value
// with nothing after "=", and Chinese text.
const std::string kWindowsFile = utf8ToGbk(
    "; 连接属性 KVINI.ini\r\n"
    "[DownUptype]\r\n"
    "FileType = internet\r\n"
    "\r\n"
    "[DialUp]\r\n"
    "Dial=1\r\n"
    "phone=96169;96170;\r\n"
    "username = 用户甲  \r\n"
    "[Internet]\r\n"
    "ClientPrgKind=vpn\r\n"
    "ClientPrgName=\"C:\\Program Files\\APN\\SRC\\APNGW SRC.exe\"\r\n"
    "[ KvUp ]\r\n"
    "Provider=SQLOLEDB.1\r\n"
    "User ID=sa\r\n"
    "PassWord=\r\n"
    "Data Source=  192.168.10.5\t\r\n"
    "Initial Catalog=儿童免疫\r\n"
    "# 端口\r\n"
    "Port=1433\r\n"
    "[AppServer]\r\n"
    "  MaxCount = 500\r\n"
    "[Setting]\r\n"
    "AutoRun =  1\r\n"
    "AutoRunInfo=请先备份数据库后再上传\r\n"
    "[Area]\r\n"
    "Code=44190001\r\n");

class ConfigFileTest : public ::testing::Test {
 protected:
  // Returns a new ConfigFile on every call, so each check works from the folder as it stands at
  // that moment and not from an earlier object.
  ConfigFile file() const { return ConfigFile::inHostDir(host.path()); }
  // Always writes the one spelling INI/KVINI.ini; tests that need another spelling write through
  // HostDir directly.
  void install(const std::string& bytes) const { host.write("INI/KVINI.ini", bytes); }
  std::string installed() const { return host.read("INI/KVINI.ini"); }

  // The folder handed to inHostDir; write and read take paths relative to it.
  HostDir host;
};

}  // namespace

// The expected values show that names match in any letter case, including a section header with
// blanks inside its brackets. They also show that blanks and tabs around a value are trimmed and
// one pair of surrounding double quotes is dropped.
TEST_F(ConfigFileTest, ReadsAFileAsWindowsToolsWriteIt) {
  install(kWindowsFile);
  // One snapshot serves every case below; the third field of each case is the fallback passed when
  // the section or key is absent.
  const ConfigReading reading = file().open();
  struct Case { const char* section; const char* key; const char* defaultValue; const char* value; };
  for (auto [section, key, defaultValue, value] : {
           Case{"DownUptype", "FileType", "", "internet"},
           Case{"dialup", "PHONE", "", "96169;96170;"},  // names in any letter case
           Case{"DialUp", "username", "", "用户甲"},
           Case{"Internet", "ClientPrgName", "", "C:\\Program Files\\APN\\SRC\\APNGW SRC.exe"},
           Case{"KVUP", "data source", "", "192.168.10.5"},
           Case{"KvUp", "Initial Catalog", "", "儿童免疫"},
           Case{"KvUp", "PassWord", "default", ""},  // empty is empty, not the default
           Case{"KvUp", "Port", "", "1433"},
           Case{"KvUp", "Missing", "default", "default"},
           Case{"Nowhere", "Key", "default", "default"},
           Case{"Setting", "AutoRunInfo", "", "请先备份数据库后再上传"},
       })
    EXPECT_EQ(reading.ReadConfigString(section, key, defaultValue), value) << section << "/" << key;

  // The setting:: constants carry their own section, key and default: ServerPort is absent from
  // the file, so "211" can only come from its default, while readRaw hands back the GBK bytes
  // undecoded.
  EXPECT_EQ(reading.readInt(setting::AutoRun), 1);
  EXPECT_EQ(reading.readNumber(setting::MaxCount), 500);
  EXPECT_EQ(reading.ReadConfigString(setting::ServerPort), "211");
  EXPECT_EQ(reading.readRaw(setting::KvUpInitialCatalog), utf8ToGbk("儿童免疫"));
  // FileType is "internet" and ClientPrgKind is "vpn"; the second gives false because the client
  // kind is compared with its letter case.
  EXPECT_EQ(lineKindOf(reading.ReadConfigString(setting::FileType)), LineKind::Internet);
  EXPECT_FALSE(isVpnClientKind(reading.ReadConfigString(setting::ClientPrgKind)));
}

// resetNotice must set AutoRun to 0 and empty AutoRunInfo in place, keeping the "AutoRun =  "
// spacing, every comment, the CR LF breaks and the file's permission bits.
TEST_F(ConfigFileTest, ResetNoticeChangesTheTwoValuesAndNoOtherByte) {
  install(kWindowsFile);
  struct stat st {};
  ::chmod((host.path() / "INI/KVINI.ini").c_str(), 0640);
  file().resetNotice();

  std::string expected = kWindowsFile;
  const std::string autoRunInfo = utf8ToGbk("AutoRunInfo=请先备份数据库后再上传\r\n");
  // 12 is the length of "AutoRun =  1", so only the final digit changes.
  expected.replace(expected.find("AutoRun =  1"), 12, "AutoRun =  0");
  // The search uses the GBK form because the file holds GBK bytes, not UTF-8.
  expected.replace(expected.find(autoRunInfo), autoRunInfo.size(), "AutoRunInfo=\r\n");
  EXPECT_EQ(installed(), expected);
  EXPECT_EQ(file().readInt(setting::AutoRun), 0);
  EXPECT_EQ(file().ReadConfigString(setting::AutoRunInfo), "");

  ASSERT_EQ(::stat((host.path() / "INI/KVINI.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Missing keys or a missing section are added with the line break the file already uses; a file
// with no breaks at all gets CR LF.
TEST_F(ConfigFileTest, ResetNoticeAddsWhatIsMissingInTheFilesOwnLineBreaks) {
  struct Case { std::string before, after; };
  for (const auto& [before, after] : {
           // keys added after the section's last key, before the blank line
           Case{"[Setting]\r\nOther=x\r\n\r\n; next\r\n[B]\r\nk=v\r\n",
                "[Setting]\r\nOther=x\r\nAutoRun=0\r\nAutoRunInfo=\r\n\r\n; next\r\n[B]\r\nk=v\r\n"},
           // section added at the end; LF lines and a last line without a break
           Case{"[A]\nk=v", "[A]\nk=v\n[Setting]\nAutoRun=0\nAutoRunInfo=\n"},
           Case{"[Setting]\r\nAutoRun=1", "[Setting]\r\nAutoRun=0\r\nAutoRunInfo="},
           // the first of two AutoRun lines is the one the reader sees
           Case{"[setting]\r\nAutoRun=1\r\nAutoRun=2\r\n[SETTING]\r\nAutoRunInfo=x\r\n",
                "[setting]\r\nAutoRun=0\r\nAutoRun=2\r\n[SETTING]\r\nAutoRunInfo=\r\n"},
           // a header without "]" names no section: a real one is added
           Case{"[Setting\r\nAutoRun=1\r\n", "[Setting\r\nAutoRun=1\r\n[Setting]\r\nAutoRun=0\r\nAutoRunInfo=\r\n"},
           Case{"", "[Setting]\r\nAutoRun=0\r\nAutoRunInfo=\r\n"},
           // a UTF-8 byte-order mark before the first section, which the
           // reader skips: the section is the reader's [Setting] (found by fuzzing)
           Case{"\xEF\xBB\xBF[Setting]\r\nAutoRun=1\r\n", "\xEF\xBB\xBF[Setting]\r\nAutoRun=0\r\nAutoRunInfo=\r\n"},
       }) {
    // Each case reinstalls its own bytes, so no case sees what an earlier one wrote.
    install(before);
    file().resetNotice();
    EXPECT_EQ(installed(), after) << before;
    // Reading back proves the edit landed where the reader looks, which matters for the duplicated
    // key and the header without "]".
    EXPECT_EQ(file().readInt(setting::AutoRun), 0) << before;
  }
}

// Writing needs the INI folder to exist, in any letter case, and creates KVINI.ini inside it in
// GBK with CR LF. A value with a line break, a character GBK cannot hold or a section name with
// "]" throws ConfigError, and the final read shows the file unchanged.
TEST_F(ConfigFileTest, WritesCreateTheFileInTheFolderAndRejectWhatWouldBreakIt) {
  EXPECT_THROW(file().resetNotice(), ConfigError);  // no INI folder: nothing to write into
  std::filesystem::create_directory(host.path() / "ini");
  file().writeString("Setting", "AutoRunInfo", "已更新");
  EXPECT_EQ(host.read("ini/KVINI.ini"), utf8ToGbk("[Setting]\r\nAutoRunInfo=已更新\r\n"));
  EXPECT_THROW(file().writeString("Setting", "AutoRunInfo", "two\r\nAutoRun=1"), ConfigError);
  EXPECT_THROW(file().writeString("Setting", "AutoRunInfo", "\xF0\x9F\x98\x80"), ConfigError);
  EXPECT_THROW(file().writeString("Setting]", "AutoRun", "0"), ConfigError);
  EXPECT_EQ(file().ReadConfigString(setting::AutoRunInfo), "已更新");
}

// Each spelling goes into its own fresh HostDir so only one file exists; when two spellings sit
// side by side, the exact INI/KVINI.ini is the one read.
TEST_F(ConfigFileTest, FindsFolderAndFileWhateverTheirLetterCase) {
  for (const char* spelling : {"INI/KVINI.ini", "Ini/Kvini.ini", "ini/KVINI.ini", "ini/kvini.ini", "iNi/KvInI.InI"}) {
    HostDir other;
    other.write(spelling, "[Area]\r\nCode=4419\r\n");
    const auto config = ConfigFile::inHostDir(other.path());
    ASSERT_TRUE(config.exists()) << spelling;
    EXPECT_EQ(config.ReadConfigString(setting::AreaCode), "4419") << spelling;
  }
  host.write("ini/kvini.ini", "[Area]\r\nCode=other\r\n");
  host.write("INI/KVINI.ini", "[Area]\r\nCode=exact\r\n");
  EXPECT_EQ(file().ReadConfigString(setting::AreaCode), "exact");
}

// With no file every read returns the setting's default.
TEST_F(ConfigFileTest, MissingFileGivesDefaultsAndEveryReadSeesTheFileAsItIsNow) {
  EXPECT_FALSE(file().exists());
  EXPECT_EQ(file().ReadConfigString(setting::ServerName), "prjKvSys.KvSys");
  EXPECT_EQ(file().open().readNumber(setting::MaxCount), 1000);

  install("[AppServer]\r\nServerPort=212\r\n");
  const ConfigReading first = file().open();
  install("[AppServer]\r\nServerPort=213\r\n");
  // The snapshot was taken before the second install, so it still holds 212.
  EXPECT_EQ(first.ReadConfigString(setting::ServerPort), "212");  // a reading keeps its values
  EXPECT_EQ(file().ReadConfigString(setting::ServerPort), "213");  // a new read sees the change
}

// readInt gives the default (0 for AutoRun) for anything but an optionally signed, blank-padded
// whole number that fits an int; "99999999999" and "0x1" fall back too.
TEST_F(ConfigFileTest, IntegerReadsGiveTheDefaultForAnythingButAWholeNumber) {
  struct Case { const char* value; int autoRun; };
  for (auto [value, autoRun] : {Case{"1", 1}, Case{" 7 ", 7}, Case{"-3", -3}, Case{"+4", 4}, Case{"abc", 0},
                                Case{"12abc", 0}, Case{"", 0}, Case{"99999999999", 0}, Case{"0x1", 0}}) {
    install(std::string("[Setting]\r\nAutoRun=") + value + "\r\n[AppServer]\r\nMaxCount=" + value + "\r\n");
    const ConfigReading reading = file().open();
    EXPECT_EQ(reading.readInt(setting::AutoRun), autoRun) << value;
    // Where readInt fell back, readNumber on the same text must throw instead.
    if (autoRun == 0 && std::string(value) != "0") {
      EXPECT_THROW(reading.readNumber(setting::MaxCount), ConfigError) << value;
    }
  }
  install("[AppServer]\r\nMaxCount=lots\r\nServerPort=0\r\n");
  try {
    file().open().readNumber(setting::MaxCount);
    FAIL() << "no error";
  } catch (const ConfigError& e) {
    // The message must name the key so the bad entry can be found in the file.
    EXPECT_NE(std::string(e.what()).find("MaxCount"), std::string::npos) << e.what();
  }
  // ServerPort=0 is a whole number, so this error comes only from the minimum of 1 passed here.
  EXPECT_THROW(file().open().readNumber(setting::ServerPort, 1), ConfigError);  // below the minimum
}

// A damaged file must still open: reads fall back to defaults, values in sections that parse
// survive, and resetNotice still succeeds. Only a file past a size limit is refused.
TEST_F(ConfigFileTest, BrokenFilesGiveDefaultsOrAClearError) {
  // A fixed seed makes the garbage the same on every run.
  std::mt19937 random(3);
  std::string garbage(1 << 16, '\0');
  for (char& c : garbage) c = static_cast<char>(random());

  // The 10 MB line appears both as a stray line and as a value, to show that neither length stops
  // the parse.
  const std::string longLine(10 * 1024 * 1024, 'x');
  struct Case { const char* what; std::string bytes; };
  for (const auto& [what, bytes] : {
           Case{"binary garbage", garbage},
           Case{"a 10 MB line", "[Junk]\r\n" + longLine + "\r\n[KvUp]\r\nData Source=" + longLine + "\r\nPort=1433\r\n"},
           Case{"an unclosed section", "[Setting\r\nAutoRun=1\r\n[KvUp]\r\nPort=1433\r\n"},
           Case{"a NUL byte", std::string("[KvUp]\r\nPort=1433\r\n\0[Setting]\r\nAutoRun=1\r\n", 41)},
       }) {
    install(bytes);
    ConfigReading reading;
    ASSERT_NO_THROW(reading = file().open()) << what;
    EXPECT_EQ(reading.readInt(setting::AutoRun), 0) << what;
    EXPECT_EQ(reading.ReadConfigString(setting::ServerAddr), "127.0.0.1") << what;
    // Random bytes hold no [KvUp] section to read a port from.
    if (std::string(what) != "binary garbage") {
      EXPECT_EQ(reading.ReadConfigString(setting::KvUpPort), "1433") << what;
    }
    ASSERT_NO_THROW(file().resetNotice()) << what;
  }
  install("[KvUp]\r\nData Source=" + longLine + "\r\n");
  // A value that long must come back whole, not cut short.
  EXPECT_EQ(file().ReadConfigString(setting::KvUpDataSource).size(), longLine.size());

  // Bytes that are not GBK read as U+FFFD; the raw value keeps them.
  install("[Setting]\r\nAutoRunInfo=A\x81\x20" "B\r\n");
  // 0x81 followed by a space is no GBK pair, so the lead byte becomes U+FFFD and the space is kept
  // as itself.
  EXPECT_EQ(file().ReadConfigString(setting::AutoRunInfo), "A\xEF\xBF\xBD B");
  EXPECT_EQ(file().open().readRaw(setting::AutoRunInfo), "A\x81\x20" "B");

  // Something far too large to be a configuration file.
  install("");
  // 65 MB of zero bytes: open must refuse it with ConfigError rather than read it.
  std::filesystem::resize_file(host.path() / "INI/KVINI.ini", 65 * 1024 * 1024);
  EXPECT_THROW(file().open(), ConfigError);
}
