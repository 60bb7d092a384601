/*
 * Turns the raw text of a few settings into the values readers act on: a line kind, a VPN-client
 * test, a phone number list and a look-back in minutes.
 */
#include "config/SettingValues.h"

#include <charconv>

#include "config/Settings.h"
#include "text/AsciiCase.h"

namespace casesync::config {

// Any text other than the two names, empty included, gives Other; "internet" upper-cases to
// INTERNET and matches.
LineKind lineKindOf(std::string_view fileType) {
  const std::string upper = text::toUpperAscii(fileType);
  if (upper == setting::LineKindTelephone) return LineKind::Telephone;
  if (upper == setting::LineKindInternet) return LineKind::Internet;
  return LineKind::Other;
}

bool isVpnClientKind(std::string_view clientPrgKind) { return clientPrgKind == setting::ClientKindVpn; }

std::vector<std::string> splitPhoneList(std::string_view phoneList) {
  std::vector<std::string> numbers;
  // Each pass cuts at the next ';' and drops it, so "111;;222;" gives "111", "", "222".
  for (std::size_t end = phoneList.find(';'); end != std::string_view::npos; end = phoneList.find(';')) {
    numbers.emplace_back(phoneList.substr(0, end));
    phoneList.remove_prefix(end + 1);
  }
  return numbers;
}

int lookBackMinutes(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const auto fallback = setting::DownLookBack.defaultValue;
  int minutes = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minutes);
  // Only spaces are trimmed, so " 45 " gives 45, while "45m", "-5" or a number too large for int
  // all fall back to the parsed default.
  if (error != std::errc() || end != text.data() + text.size() || minutes < 0 || text.empty()) {
    std::from_chars(fallback.data(), fallback.data() + fallback.size(), minutes);
  }
  return minutes;
}

}  // namespace casesync::config
