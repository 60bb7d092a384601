// Fuzzes the data-packet decoder: the rows of a query as the application
// server sends them to the plug-in. A damaged or hostile packet must be
// refused as malformed, never crash the host program; a packet that decodes
// must encode back to the same packet.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "appserver/DataPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace casesync::appserver;
  using casesync::fuzz::require;
  const nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return 0;
  DataPacket packet;
  try {
    packet = packetFromJson(json);
  } catch (const MalformedPacket&) {
    return 0;
  }
  const nlohmann::json encoded = packetToJson(packet);
  try {
    require(packetToJson(packetFromJson(encoded)) == encoded, "a decoded packet encodes back to itself");
  } catch (const MalformedPacket&) {
    require(false, "an encoded packet decodes");
  }
  return 0;
}
