/*
 * Parses the --rights value as a decimal byte and words the message for a bad one.
 */
#include "RightsOption.h"

namespace casesync::cli {

std::optional<int> parseRightsByte(std::string_view text) {
  // The three-digit cap keeps the loop from overflowing; "256" gets through and is refused below.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  if (n > 255) return std::nullopt;
  return n;
}

std::string rightsProblem(std::string_view text) {
  return "--rights must be a number from 0 to 255, not '" + std::string(text) + "'";
}

}  // namespace casesync::cli
