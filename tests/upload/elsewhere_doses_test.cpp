#include <gtest/gtest.h>

#include "upload/ElsewhereDoses.h"

namespace casesync::upload {
namespace {

using Lines = std::vector<std::string>;

TEST(ElsewhereDoses, SharedDoseTakesTheServersDetailsOfItsItem) {
  // Local item 2 (B2) is the server's item 3.
  DoseDetails local{"A1B2C3D4", "0000", {"l1", "l2", "l3", "l4"}, {"d1", "d2", "d3", "d4"},
                    {"s1", "s2", "s3", "s4"}, {"r1", "r2", "r3", "r4"}};
  const DoseDetails server{"X9Y8B2", "011", {"S1", "S2", "S3"}, {"D1", "D2", "D3"}, {"P1", "P2", "P3"},
                           {"R1", "R2", "R3"}};
  takeServerDoseDetails(local, server);
  EXPECT_EQ(local.batch, (Lines{"l1", "S3", "l3", "l4"}));
  EXPECT_EQ(local.doctor, (Lines{"d1", "D3", "d3", "d4"}));
  EXPECT_EQ(local.site, (Lines{"s1", "P3", "s3", "s4"}));
  EXPECT_EQ(local.registrar, (Lines{"r1", "R3", "r3", "r4"}));
  EXPECT_EQ(local.freeMarks, "0100");
}

TEST(ElsewhereDoses, CodeAcrossTwoServerItemsIsAnotherDose) {
  // "1B" occurs in "A1B2" at position 2, across items A1 and B2: no match.
  DoseDetails local{"1B", "0", {"mine"}, {"me"}, {"here"}, {"reg"}};
  const DoseDetails server{"A1B2", "11", {"S1", "S2"}, {"D1", "D2"}, {"P1", "P2"}, {"R1", "R2"}};
  takeServerDoseDetails(local, server);
  EXPECT_EQ(local.batch, Lines{"mine"});
  EXPECT_EQ(local.freeMarks, "0");
}

TEST(ElsewhereDoses, ShortListsAppendAndShortServerMarksGiveZero) {
  // Local lists with one line receive item 3's details as their second line;
  // the server's marks end before the matched slot, so the mark is "0".
  DoseDetails local{"A1B2C3", "111", {"only"}, {}, {"s1"}, {"r1"}};
  const DoseDetails server{"Q1R2C3", "1", {"S1", "S2", "S3"}, {"D1", "D2", "D3"}, {"P1"}, {"R1", "R2", "R3"}};
  takeServerDoseDetails(local, server);
  EXPECT_EQ(local.batch, (Lines{"only", "S3"}));
  EXPECT_EQ(local.doctor, (Lines{"D3"}));
  EXPECT_EQ(local.site, (Lines{"s1", ""}));
  EXPECT_EQ(local.registrar, (Lines{"r1", "R3"}));
  EXPECT_EQ(local.freeMarks, "110");
}

TEST(ElsewhereDoses, ChineseDoseItemsMatchAsTwoByteItems) {
  // A Chinese character is one two-byte item; it must not match half of another.
  DoseDetails local{"卡A1", "00", {"l1", "l2"}, {}, {}, {}};
  const DoseDetails server{"A1卡", "10", {"S1", "S2"}, {}, {}, {}};
  takeServerDoseDetails(local, server);
  EXPECT_EQ(local.batch, (Lines{"S2", "S1"}));
  EXPECT_EQ(local.freeMarks, "01");
}

TEST(ElsewhereDoses, LinesSplitAndJoinLikeTheHostsLists) {
  struct Case { const char* text; Lines lines; };
  for (const auto& c : {Case{"", {}}, Case{"a\r\n", {"a"}}, Case{"a\r\nb", {"a", "b"}},
                        Case{"a\r\n\r\nb\r\n", {"a", "", "b"}}, Case{"a\nb\rc", {"a", "b", "c"}}})
    EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
  EXPECT_EQ(joinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(joinLines({}), "");
}

}  // namespace
}  // namespace casesync::upload
