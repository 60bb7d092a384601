#include "status/DayThreshold.h"

#include "text/Blanks.h"

namespace casesync::status {

bool EditTsKeyPress(char32_t key) {
  return (key >= U'0' && key <= U'9') || key == U'.' || key == U'\b' || key == U'\r';
}

std::optional<DayThreshold> parseDayThreshold(std::string_view text) {
  text = text::trimmed(text);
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

}  // namespace casesync::status
