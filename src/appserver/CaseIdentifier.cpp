/*
 * Decides whether an identifier reads as a 64-bit whole number. It skips leading blanks, takes an
 * optional sign and a "$" or "0x" hexadecimal prefix, and then requires the rest to be digits
 * only.
 */
#include "appserver/CaseIdentifier.h"

#include <charconv>
#include <cstdint>

namespace casesync::appserver {

bool convertsToInt64(std::string_view id) {
  std::size_t i = 0;
  while (i < id.size() && id[i] == ' ') ++i;
  bool negative = false;
  // Only the sign is remembered. from_chars reads into an unsigned value and takes no sign itself,
  // so "--5" fails there.
  if (i < id.size() && (id[i] == '+' || id[i] == '-')) negative = id[i++] == '-';
  int base = 10;
  if (i < id.size() && id[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < id.size() && id[i] == '0' && (id[i + 1] == 'x' || id[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  std::string_view digits = id.substr(i);
  if (digits.empty()) return false;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n, base);
  // Trailing characters, including trailing blanks, fail here.
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  // Hexadecimal may spell the full 64-bit pattern; decimal must fit the signed range.
  if (base == 16) return true;
  // "-9223372036854775808" passes and "9223372036854775808" fails. Any 16-digit hex value passes,
  // with or without a sign.
  return negative ? n <= std::uint64_t{1} << 63 : n <= static_cast<std::uint64_t>(INT64_MAX);
}

}  // namespace casesync::appserver
