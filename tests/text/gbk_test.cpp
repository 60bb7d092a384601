#include <gtest/gtest.h>

#include "text/Gbk.h"

using namespace casesync::text;

namespace {
const std::string kReplacement = "\xEF\xBF\xBD";
}

TEST(Gbk, ConvertsBothWaysWithTheWindowsCodePageBytes) {
  struct Case { std::string utf8, gbk; };
  for (const auto& [utf8, gbk] : {Case{"", ""}, Case{"abc 123;=", "abc 123;="}, Case{"儿童", "\xB6\xF9\xCD\xAF"},
                                  Case{"张三丰A", "\xD5\xC5\xC8\xFD\xB7\xE1" "A"}, Case{"€", "\x80"}}) {
    EXPECT_EQ(utf8ToGbk(utf8), gbk) << utf8;
    EXPECT_EQ(gbkToUtf8(gbk), utf8) << utf8;
  }
}

TEST(Gbk, InvalidGbkThrowsAtTheBadByteOrIsReplacedByteByByte) {
  // A lead byte followed by a byte that cannot trail it, and a lead byte cut
  // off at the end: the byte after a bad lead byte is kept as what it is.
  const std::string bad = "A\x81\x20" "B\xB6";
  try {
    gbkToUtf8(bad);
    FAIL() << "no error";
  } catch (const EncodingError& e) {
    EXPECT_EQ(e.offset(), 1u);
  }
  EXPECT_EQ(gbkToUtf8(bad, OnInvalid::Replace), "A" + kReplacement + " B" + kReplacement);
}

TEST(Gbk, TextGbkCannotHoldThrowsOrBecomesAQuestionMark) {
  const std::string emoji = "a\xF0\x9F\x98\x80" "b";  // U+1F600, not in GBK
  EXPECT_THROW(utf8ToGbk(emoji), EncodingError);
  EXPECT_EQ(utf8ToGbk(emoji, OnInvalid::Replace), "a?b");
  EXPECT_EQ(utf8ToGbk("a\xC3" "b", OnInvalid::Replace), "a?b");  // broken UTF-8
}

TEST(Gbk, WidthsCountAChineseCharacterTwice) {
  struct Case { const char* text; std::size_t length; };
  for (auto [text, length] : {Case{"", 0}, Case{"18位", 4}, Case{"张三丰", 6}, Case{"a\xF0\x9F\x98\x80", 2}})
    EXPECT_EQ(gbkLength(text), length) << text;
}

TEST(Gbk, PadRightFillsToGbkWidthAndNeverCuts) {
  struct Case { const char* text; const char* fill; std::size_t width; const char* padded; };
  for (auto [text, fill, width, padded] : {
           Case{"张三丰", " ", 10, "张三丰    "},                    // 6 bytes + 4 blanks
           Case{"3201", "0", 10, "3201000000"},
           Case{"", "0", 3, "000"},
           Case{"123456789012345678901", " ", 18, "123456789012345678901"},  // longer: whole
           Case{"张三丰", " ", 6, "张三丰"},
       })
    EXPECT_EQ(PadRight(text, fill, width), padded) << text;
}

TEST(Gbk, MidCountsGbkBytesAndNeverReturnsHalfACharacter) {
  struct Case { const char* text; std::size_t first, count; std::string mid; };
  for (const auto& [text, first, count, mid] : {
           Case{"Server30", 7, 2, "30"},
           Case{"卡介乙肝", 3, 2, "介"},             // items of two bytes
           Case{"a儿童", 2, 2, "儿"},
           Case{"a儿童", 3, 2, kReplacement + kReplacement},  // tail of 儿, head of 童
           Case{"abc", 3, 5, "c"},
           Case{"abc", 4, 1, ""},
       })
    EXPECT_EQ(gbkMid(text, first, count), mid) << text << " " << first << "," << count;
}
