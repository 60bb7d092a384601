#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "config/Scramble.h"
#include "text/Gbk.h"

using namespace casesync::config;

namespace {

std::string unscramble(std::string_view stored) { return ScrambleText(stored, ScrambleMode::Unscramble); }

// Whether any key byte gives every body byte above 0x20, worked out by trying
// them all: the scrambler must fail exactly for these values.
bool someKeyWorks(std::string_view plain) {
  for (int key = 33; key <= 110; ++key) {
    bool ok = true;
    for (std::size_t i = 1; i <= plain.size() && ok; ++i)
      ok = (static_cast<unsigned char>(plain[i - 1]) ^ (i & 0xFF) ^ key) > 0x20;
    if (ok) return true;
  }
  return false;
}

}  // namespace

TEST(PadLeftZero, FillsWithZerosOrCuts) {
  struct Case { const char* text; int width; const char* padded; };
  for (auto [text, width, padded] :
       {Case{"7", 3, "007"}, Case{"12345", 3, "123"}, Case{"123", 3, "123"}, Case{"", 3, "000"}, Case{"5", 0, ""}})
    EXPECT_EQ(PadLeftZero(text, width), padded) << text;
}

TEST(Unscramble, KnownStoredValues) {
  struct Case { std::string stored, plain; };
  for (const auto& [stored, plain] : {
           Case{"4TTT057", "abc"},
           Case{"4TTT998", "abc"},  // the trailing digits carry nothing
           Case{"4TTT", ""},        // four characters or fewer hold no value
           Case{"1433", ""},        // so a plain port in a scrambled configuration is lost
           Case{"", ""},
           Case{"~>000", "A"},      // key 0x7E lies outside 33-110 and is used all the same
       })
    EXPECT_EQ(unscramble(stored), plain) << stored;
}

TEST(Scramble, ValueWithoutAUsableKeyFailsClearly) {
  // 'a'^1, 'A'^2, '0'^3 fall into 0x60-0x7F, 0x40-0x5F and 0x20-0x3F: every
  // key byte turns one of them into a control character.
  std::mt19937 random(1);
  EXPECT_THROW(ScrambleText("aA0", ScrambleMode::Scramble, random), ScrambleError);
}

TEST(Scramble, EveryAcceptedValueUnscramblesToItselfInTheStoredForm) {
  std::mt19937 random(20240307);
  std::uniform_int_distribution<int> length(0, 40), ascii(0x20, 0x7E), hanzi(0, 3754);
  std::uniform_int_distribution<int> kind(0, 2);
  int accepted = 0, acceptedChinese = 0, refused = 0;
  for (int n = 0; n < 3000; ++n) {
    // ASCII values (addresses, ports, passwords) and GBK values mixing ASCII
    // with Chinese characters of the GB2312 level-1 block.
    std::string plain;
    const bool chinese = kind(random) == 0;
    for (int i = length(random); i > 0; --i) {
      if (chinese && i % 2 == 0) {
        const int code = hanzi(random);
        plain += static_cast<char>(0xB0 + code / 94);
        plain += static_cast<char>(0xA1 + code % 94);
      } else {
        plain += static_cast<char>(ascii(random));
      }
    }
    if (chinese) {
      ASSERT_NO_THROW(casesync::text::gbkToUtf8(plain));
    }

    std::string stored;
    try {
      stored = ScrambleText(plain, ScrambleMode::Scramble, random);
    } catch (const ScrambleError&) {
      EXPECT_FALSE(someKeyWorks(plain)) << "refused a value that has a usable key";
      ++refused;
      continue;
    }
    ++accepted;
    acceptedChinese += chinese;
    ASSERT_EQ(stored.size(), plain.size() + 4);
    const auto key = static_cast<unsigned char>(stored.front());
    EXPECT_GE(key, 33);
    EXPECT_LE(key, 110);
    for (std::size_t i = 1; i <= plain.size(); ++i) EXPECT_GT(static_cast<unsigned char>(stored[i]), 0x20);
    const std::string digits = stored.substr(stored.size() - 3);
    EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), ::isdigit)) << digits;
    EXPECT_NE(digits, "999");
    EXPECT_EQ(unscramble(stored), plain);
  }
  // Random printable ASCII mixes the three ranges soon, so most long values
  // are refused; enough of each kind get through to show the property.
  EXPECT_GT(accepted, 300);
  EXPECT_GT(acceptedChinese, 100);
  EXPECT_GT(refused, 0);
}

TEST(Scramble, KeysBelow66AreTwiceAsLikely) {
  std::mt19937 random(7);
  int low = 0;
  const int draws = 30000;
  for (int n = 0; n < draws; ++n)
    if (static_cast<unsigned char>(ScrambleText("", ScrambleMode::Scramble, random).front()) <= 65) ++low;
  // An empty value can take any key: 66 of the 111 draws land on 33-65.
  EXPECT_NEAR(static_cast<double>(low) / draws, 66.0 / 111, 0.02);
}
