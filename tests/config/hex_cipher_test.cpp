#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>

#include "config/HexCipher.h"
#include "config/Settings.h"

using casesync::config::HexCipher;

namespace {
constexpr std::string_view kDefaultKey = casesync::config::setting::HexCipherKey.defaultValue;
}

TEST(HexCipher, EmptyDataGivesTheSaltAlone) {
  EXPECT_EQ(HexCipher("", "", kDefaultKey, 0x0B), "0B");
  const std::string random = HexCipher("", "", kDefaultKey);
  ASSERT_EQ(random.size(), 2u);
  for (char c : random) EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << random;
}

TEST(HexCipher, KnownVectors) {
  // A three-character key on six bytes uses key characters 1,2,3,1,2,3.
  EXPECT_EQ(HexCipher("\x01\x02\x03\x04\x05\x06", "abc", kDefaultKey, 0x00), "0060006005680D");
  // The download's date stamp, enciphered with the default key.
  EXPECT_EQ(HexCipher("2024-03-07", "", kDefaultKey, 0x5A), "5ADD5FC0A583E24725046A");
  // The chained byte reaches 255 and stays two digits.
  EXPECT_EQ(HexCipher("\xFF\xFF", "xyz", kDefaultKey, 0xFE), "FE86FF");
}

TEST(HexCipher, WithoutAKeyOnlyTheDefaultKeysFirstCharacterIsUsed) {
  const std::string data = "2024-03-07";
  EXPECT_EQ(HexCipher(data, "", "Quillfen", 0x33), HexCipher(data, "Q", "", 0x33));
  EXPECT_NE(HexCipher(data, "", "Quillfen", 0x33), HexCipher(data, "Quillfen", "", 0x33));
  // The key comes from the setting: another default gives another stamp.
  EXPECT_NE(HexCipher(data, "", "Zeta", 0x33), HexCipher(data, "", "Quillfen", 0x33));
  EXPECT_THROW(HexCipher(data, "", "", 0x33), std::invalid_argument);
}
