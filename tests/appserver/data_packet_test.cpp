// Data packets carry every text value across the link as it was stored,
// including bytes that are not UTF-8, which a JSON string cannot hold.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "appserver/DataPacket.h"

namespace casesync::appserver {
namespace {

using namespace std::string_literals;

TEST(DataPacket, EveryTextArrivesAsItWasStored) {
  const std::string texts[] = {
      "儿童 O'Brien",           // UTF-8: stays a JSON string
      "a\0b"s,                   // NUL is valid UTF-8
      "\xF0\xA0\x80\x80",        // 4-byte UTF-8
      "\xff\xfe x",              // bytes no UTF-8 text has
      "\xb6\xf9\xcd\xaf",        // GBK, not UTF-8
      "\xe4\xb8",                // a character cut short
      "\xc0\xaf",                // an overlong form
      "\xed\xa0\x80",            // a surrogate
      "\xf4\x90\x80\x80",        // above U+10FFFF
  };
  DataPacket packet;
  packet.fields = {{"备注", db::ColumnType::Text}};
  for (const std::string& t : texts) packet.rows.push_back({db::Value(t)});

  // Through the wire as text, as the link sends it.
  const DataPacket received = packetFromJson(nlohmann::json::parse(packetToJson(packet).dump()));
  ASSERT_EQ(received.rows.size(), std::size(texts));
  for (std::size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(received.rows[i][0].text(), texts[i]) << i;
  EXPECT_TRUE(packetToJson(packet)["rows"][0][0].is_string());
}

TEST(DataPacket, ABrokenBytesFormIsMalformed) {
  for (const char* value : {R"({"bytes": "abc"})", R"({"bytes": "zz"})", R"({"bytes": 12})",
                            R"({"bytes": "61", "more": 1})", R"({"other": "61"})"}) {
    EXPECT_THROW(valueFromJson(nlohmann::json::parse(value)), MalformedPacket) << value;
  }
  EXPECT_EQ(valueFromJson(nlohmann::json::parse(R"({"bytes": "61FF"})")).text(), "a\xff");
}

}  // namespace
}  // namespace casesync::appserver
