/*
 * Tests the helpers that interpret single setting values: the line kind taken from FileType, the
 * VPN client check and the split of the phone list.
 */
#include <gtest/gtest.h>

#include "config/SettingValues.h"

using namespace casesync::config;

TEST(SettingValues, LineKindIsComparedUpperCased) {
  struct Case { const char* fileType; LineKind kind; };
  // FileType is upper-cased before it is compared, so "telphone" matches, while the spelling
  // "TELEPHONE" does not and falls to Other.
  for (auto [fileType, kind] : {Case{"TELPHONE", LineKind::Telephone}, Case{"telphone", LineKind::Telephone},
                                Case{"Internet", LineKind::Internet}, Case{"TELEPHONE", LineKind::Other},
                                Case{"", LineKind::Other}, Case{"LAN", LineKind::Other}})
    EXPECT_EQ(lineKindOf(fileType), kind) << fileType;
}

TEST(SettingValues, ClientKindIsComparedExactly) {
  EXPECT_TRUE(isVpnClientKind("VPN"));
  for (const char* other : {"vpn", "Vpn", "VPN ", "", "APN"}) EXPECT_FALSE(isVpnClientKind(other)) << other;
}

// Only text followed by ";" becomes a number: a trailing piece without one is dropped, and ";;"
// yields an empty entry.
TEST(SettingValues, PhoneNumbersAreTheTextsEndedBySemicolons) {
  using List = std::vector<std::string>;
  struct Case { const char* phone; List numbers; };
  for (const auto& [phone, numbers] : {
           Case{"96169;96170;", List{"96169", "96170"}},
           Case{"96169;96170", List{"96169"}},  // no ";" after the second: not used
           Case{"96169", List{}},
           Case{"", List{}},
           Case{"96169;;", List{"96169", ""}},
       })
    EXPECT_EQ(splitPhoneList(phone), numbers) << phone;
}
