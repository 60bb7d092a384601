// UTF-8 <-> UTF-16 as the wide ODBC calls (SQL Server's drivers) use it.
#include <gtest/gtest.h>

#include "db/Error.h"
#include "db/odbc/WideText.h"

namespace casesync::db::odbc {
namespace {

TEST(WideText, RoundTripsChineseAndCharactersBeyondTheBasicPlane) {
  WideText wide;
  const std::string text = "张三丰 O'Brien 𠀋 😀 end";
  std::vector<SQLWCHAR> units = wide.encode(text);
  EXPECT_EQ(units[0], 0x5F20);  // 张
  // 𠀋 and 😀 take two units each (surrogate pairs).
  EXPECT_EQ(units.size(), std::u16string(u"张三丰 O'Brien 𠀋 😀 end").size());
  EXPECT_EQ(wide.decode(units.data(), units.size()), text);
  EXPECT_EQ(wide.encode("").size(), 0u);
}

TEST(WideText, BrokenInputIsRefusedNotAltered) {
  WideText wide;
  for (std::string bad : {std::string("abc\xff"), std::string("\xe5\xbc")}) {
    try {
      wide.encode(bad);
      ADD_FAILURE() << "accepted invalid UTF-8";
    } catch (const Error& e) {
      EXPECT_EQ(e.sqlState(), "22021");
    }
  }
  const SQLWCHAR loneSurrogate[] = {u'a', 0xD800, u'b'};
  EXPECT_THROW(wide.decode(loneSurrogate, 3), Error);
  // The converter recovers: the next conversion works.
  EXPECT_EQ(wide.decode(wide.encode("好").data(), 1), "好");
}

}  // namespace
}  // namespace casesync::db::odbc
