#include "config/HexCipher.h"

#include <random>
#include <stdexcept>

namespace casesync::config {
namespace {

void appendHex(std::string& out, unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[(value >> 4) & 0xF];
  out += kDigits[value & 0xF];
}

}  // namespace

std::string HexCipher(std::string_view data, std::string_view key, std::string_view defaultKey, std::uint8_t salt) {
  // The key length is taken before the default stands in, so with no key of
  // its own the cipher uses the default's first character for every byte.
  const std::size_t keyLength = key.size();
  const std::string_view effectiveKey = key.empty() ? defaultKey : key;
  if (effectiveKey.empty()) throw std::invalid_argument("HexCipher: no key and an empty default key");

  std::string out;
  out.reserve(2 + 2 * data.size());
  unsigned chained = salt;
  appendHex(out, chained);
  std::size_t j = 0;
  for (unsigned char b : data) {
    j = j < keyLength ? j + 1 : 1;
    chained = ((chained + b) % 255) ^ static_cast<unsigned char>(effectiveKey[j - 1]);
    appendHex(out, chained);
  }
  return out;
}

std::string HexCipher(std::string_view data, std::string_view key, std::string_view defaultKey) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pickSalt(0, 255);
  return HexCipher(data, key, defaultKey, static_cast<std::uint8_t>(pickSalt(random)));
}

}  // namespace casesync::config
