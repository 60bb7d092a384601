#include "status/DayThreshold.h"

namespace casesync {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool EditTsKeyPress(char32_t key) {
  return (key >= U'0' && key <= U'9') || key == U'.' || key == U'\b' || key == U'\r';
}

std::optional<DayThreshold> parseDayThreshold(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return DayThreshold{};
  // Leading zeros are no reason to refuse ("030" is 30 days); past nine
  // significant digits no unit can be that far behind, and int stays safe.
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > 9) return std::nullopt;
  int days = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    days = days * 10 + (c - '0');
  }
  return DayThreshold{true, days};
}

}  // namespace casesync
