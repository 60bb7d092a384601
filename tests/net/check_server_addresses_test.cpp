// The local-address check: which configurations point the upload or the
// download server at this computer's own database.
#include <gtest/gtest.h>

#include <fstream>

#include "net/CheckServerAddresses.h"
#include "support/MissingTool.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"

namespace casesync::net {
namespace {

// A computer called "ws-07" at 192.168.1.17; lookups are counted so a test
// can see that they were skipped.
class FakeIdentity : public LocalIdentity {
 public:
  // Both lookups add to the count, so any use of the identity shows up in the tests.
  std::string computerName() const override {
    ++lookups;
    return "ws-07";
  }
  std::string ipAddress() const override {
    ++lookups;
    return "192.168.1.17";
  }
  // This is mutable because the overrides are const and the tests hold the identity as a const
  // object.
  mutable int lookups = 0;
};

struct Case {
  const char* name;
  std::string ini;
  bool passes;
};

// Sections end their lines in CRLF, so the reader is tested with those line endings.
std::string section(const char* name, const char* address, const char* catalog) {
  return std::string("[") + name + "]\r\nData Source=" + address + "\r\nInitial Catalog=" + catalog + "\r\n";
}

TEST(CheckServerAddresses, TableOfConfigurations) {
  const std::vector<Case> cases = {
      {"loopback upload on the same database", section("KvSQLData", "127.0.0.1", "kv") + section("KvUp", "127.0.0.1", "KV"),
       false},
      {"computer name in lower case", section("KvSQLData", "WS-07", "kv") + section("KvUp", "ws-07", "kv"), false},
      {"local address on the download side",
       section("KvSQLData", "192.168.1.17", "kv") + section("KvDown", "192.168.1.17", "kv"), false},
      {"both addresses empty", section("KvSQLData", "", "kv") + section("KvUp", "", "kv"), false},
      // "7" is the tail of the list entry "192.168.1.17", and the search is plain text.
      {"tail of a list entry counts as local", section("KvSQLData", "127.0.0.1", "kv") + section("KvUp", "7", "kv"),
       false},
      {"loopback host name is not in the list", section("KvSQLData", "localhost", "kv") + section("KvUp", "localhost", "kv"),
       true},
      {"remote upload server", section("KvSQLData", "127.0.0.1", "kv") + section("KvUp", "10.0.0.5", "kv"), true},
      {"scrambled upload address matches nothing",
       section("KvSQLData", "127.0.0.1", "kv") + section("KvUp", "4TTT057", "kv"), true},
      {"same address, other database", section("KvSQLData", "127.0.0.1", "kv") + section("KvUp", "127.0.0.1", "up"),
       true},
      {"no configuration at all: every name and address empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh folder, so no configuration carries over to the next case.
    testsupport::TempDir dir("net");
    std::filesystem::create_directories(dir.path() / "INI");
    // Binary mode writes the CRLF bytes unchanged.
    std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary) << c.ini;
    testsupport::RecordingView view;
    const FakeIdentity identity;
    EXPECT_EQ(CheckServerAddresses(config::ConfigFile::inHostDir(dir.path()), view, identity), c.passes);
    // A passing check shows nothing, and a failing one shows exactly one error box.
    if (c.passes) {
      EXPECT_TRUE(view.boxes().empty());
    } else {
      ASSERT_EQ(view.boxes().size(), 1u);
      EXPECT_EQ(view.boxes()[0].text, "上传下载的地址设置错误！");
      EXPECT_EQ(view.boxes()[0].caption, "警告");
      EXPECT_EQ(view.boxes()[0].icon, host::MessageIcon::Error);
    }
  }
}

TEST(CheckServerAddresses, DifferentDatabaseNamesPassWithoutLookingUpTheComputer) {
  testsupport::TempDir dir("net");
  std::filesystem::create_directories(dir.path() / "INI");
  std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary)
      << section("KvSQLData", "127.0.0.1", "kv") + section("KvUp", "127.0.0.1", "up") +
             section("KvDown", "127.0.0.1", "down");
  testsupport::RecordingView view;
  const FakeIdentity identity;
  EXPECT_TRUE(CheckServerAddresses(config::ConfigFile::inHostDir(dir.path()), view, identity));
  // Catalogs differ on every side, so the check ends before it asks for the computer name or the
  // address.
  EXPECT_EQ(identity.lookups, 0);
}

TEST(LocalIdentity, ListEntriesAreUpperCasedAndEachEndsInSeparator) {
  EXPECT_EQ(localAddressList("ws-07", "192.168.1.17"), "127.0.0.1; WS-07; 192.168.1.17; ");
  EXPECT_EQ(localAddressList("", ""), "127.0.0.1; ; ; ");
}

TEST(LocalIdentity, AddressIsDottedQuadOrEmpty) {
  const std::string address = GetLocalIPAddress();
  // This uses the real machine, where a host name that does not resolve gives an empty address.
  if (address.empty()) CASESYNC_SKIP_OR_FAIL_UNDER_CI("this machine's host name does not resolve");
  int dots = 0;
  for (char ch : address) {
    if (ch == '.')
      ++dots;
    else
      EXPECT_TRUE(ch >= '0' && ch <= '9') << address;
  }
  // Only digits and exactly three dots are allowed, as in 192.168.1.17. The computer name must be
  // a short name with no dotted domain.
  EXPECT_EQ(dots, 3) << address;
  EXPECT_EQ(GetLocalComputerName().find('.'), std::string::npos);
}

}  // namespace
}  // namespace casesync::net
