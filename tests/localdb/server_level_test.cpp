/*
 * Checks how a server key is read as a level: the two bytes after a six-byte prefix give the
 * number, but only 00, 10, 20 and 30 get a list label and a message name. Any other number, or no
 * number at all, leaves the key as its own message name.
 */
#include <gtest/gtest.h>

#include "localdb/ServerLevel.h"

using casesync::localdb::serverLevelOf;

TEST(ServerLevel, CharactersSevenAndEightNameTheLevel) {
  struct Case { const char* key; std::optional<int> number; const char* label; const char* message; };
  // Each list label ends in a comma, which the caption drops after the last level.
  for (auto [key, number, label, message] : {
           Case{"Server00", 0, "国家,", "国家服务器"},
           Case{"Server10", 10, "省,", "省服务器"},
           Case{"Server20", 20, "市,", "市服务器"},
           Case{"Server30X", 30, "县,", "县服务器"},
           Case{"Server40", 40, "", "Server40"},      // still a server row, named by its key
           Case{"Server05", 5, "", "Server05"},
           Case{"Serverab", std::nullopt, "", "Serverab"},
           Case{"Srv", std::nullopt, "", "Srv"},
           Case{"服务器10", 10, "省,", "省服务器"},  // positions are GBK bytes
       }) {
    const auto level = serverLevelOf(key);
    EXPECT_EQ(level.number, number) << key;
    // A key counts as named only when it has a label, so Server40 and Server05 get a number but no
    // name.
    EXPECT_EQ(level.named, *label != '\0') << key;
    EXPECT_EQ(level.listLabel, label) << key;
    EXPECT_EQ(level.messageName, message) << key;
  }
}

TEST(ServerLevel, ListCaptionNamesTheLevelsInOrderWithoutTheLastSeparator) {
  using casesync::localdb::serverListCaption;
  using Keys = std::vector<std::string>;
  EXPECT_EQ(serverListCaption(Keys{"Server10", "Server30"}), "启用服务器列表:省,县");
  // Server40 adds nothing, and labels follow the order of the keys, not the order of the levels: 县
  // comes before 国家.
  EXPECT_EQ(serverListCaption(Keys{"Server30", "Server40", "Server00"}), "启用服务器列表:县,国家");
  EXPECT_EQ(serverListCaption(Keys{"Server40"}), "启用服务器列表") << "no named level: the colon goes";
}
