// The server query is compared with the exact texts the upper-level servers
// have always received: a changed blank changes the query plan there, and a
// changed condition changes which children a unit sees.
#include <gtest/gtest.h>

#include "download/DownloadQuery.h"

namespace casesync::download {
namespace {

constexpr const char* kLT = "2024-03-05 14:07:09.250";

DownloadScope scopeFor(const std::string& unitCode, const std::string& downType) {
  DownloadScope s;
  s.PaddedUnitCode = unitCode.size() >= 10 ? unitCode : unitCode + std::string(10 - unitCode.size(), '0');
  s.UnitCodePattern = unitCode + "%";
  s.LongUnitCode = unitCode.size() >= 8;
  s.DownType = downType;
  s.LastDownText = kLT;
  return s;
}

struct QueryCase {
  const char* unitCode;
  const char* downType;
  bool indexed;
  const char* expected;
};

TEST(DownloadQuery, TextForEveryJurisdictionCase) {
  const QueryCase cases[] = {
      // A short code matches every unit below it on either location; DownType does not matter.
      {"3201", "0", true,
       "Select  * from Child with(index(ix_NowPos)) where  ((现位置 like '3201%') or (原位置 like '3201%')) "
       "and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      {"3201", "1", false,
       "Select  * from Child where  ((现位置 like '3201%') or (原位置 like '3201%')) "
       "and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      {"3201020", "0", false,
       "Select  * from Child where  ((现位置 like '3201020%') or (原位置 like '3201020%')) "
       "and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      // A long code matches itself exactly, each location in its own half of a union.
      {"32010203", "0", true,
       "Select  * from Child with(index(ix_NowPos)) where  (现位置='3201020300') "
       "and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>'' "
       "union Select  * from Child with(index(ix_OriginPos)) where   (原位置='3201020300') "
       "and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      {"32010203", "0", false,
       "Select  * from Child where  (现位置='3201020300') and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>'' "
       "union Select  * from Child where  (原位置='3201020300') and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      // DownType "1" widens a long code to its first eight characters, without a union.
      {"32010203", "1", true,
       "Select  * from Child with(index(ix_NowPos)) where  ((现位置 like '32010203%') or (原位置 like '32010203%')) "
       "and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      {"3201020304", "1", false,
       "Select  * from Child where  ((现位置 like '32010203%') or (原位置 like '32010203%')) "
       "and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      {"3201020304", "2", false,
       "Select  * from Child where  (现位置='3201020304') and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>'' "
       "union Select  * from Child where  (原位置='3201020304') and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      // The all-zero padded code of a short national code keeps only the time condition.
      {"0000", "0", true,
       "Select  * from Child with(index(ix_NowPos)) where  (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      {"00", "1", false, "Select  * from Child where  (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      // A ten-character all-zero code is a long code like any other.
      {"0000000000", "0", false,
       "Select  * from Child where  (现位置='0000000000') and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>'' "
       "union Select  * from Child where  (原位置='0000000000') and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      // A unit code is outside input: an apostrophe in it stays inside its literal.
      {"32'1", "0", false,
       "Select  * from Child where  ((现位置 like '32''1%') or (原位置 like '32''1%')) "
       "and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
      {"3201'0203", "0", false,
       "Select  * from Child where  (现位置='3201''02030') and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>'' "
       "union Select  * from Child where  (原位置='3201''02030') and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>''"},
  };
  for (const auto& c : cases) {
    const auto conditions = downloadConditions(scopeFor(c.unitCode, c.downType));
    EXPECT_EQ(downloadQueryText(conditions, c.indexed), c.expected)
        << "unit " << c.unitCode << ", DownType " << c.downType << (c.indexed ? ", indexed" : ", plain");
  }
}

TEST(DownloadQuery, LastIdentifierIsQuotedInBothHalves) {
  const auto conditions = downloadConditions(scopeFor("32010203", "0"));
  const std::string sql = downloadQueryText(conditions, false, "9'1");
  EXPECT_EQ(sql,
            "Select  * from Child where  (现位置='3201020300') and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>'9''1' "
            "union Select  * from Child where  (原位置='3201020300') and (上传时间>'2024-03-05 14:07:09.250')  and 儿童内码>'9''1'");
}

TEST(DownloadQuery, CountWrapsTheQueryUnchanged) {
  EXPECT_EQ(downloadCountText("Select  * from Child where  (上传时间>'x')  and 儿童内码>''"),
            "select count(*) from (Select  * from Child where  (上传时间>'x')  and 儿童内码>'') q");
}

}  // namespace
}  // namespace casesync::download
