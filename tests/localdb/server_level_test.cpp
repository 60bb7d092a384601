#include <gtest/gtest.h>

#include "localdb/ServerLevel.h"

using casesync::localdb::serverLevelOf;

TEST(ServerLevel, CharactersSevenAndEightNameTheLevel) {
  struct Case { const char* key; std::optional<int> number; const char* label; const char* message; };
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
    EXPECT_EQ(level.named, *label != '\0') << key;
    EXPECT_EQ(level.listLabel, label) << key;
    EXPECT_EQ(level.messageName, message) << key;
  }
}
