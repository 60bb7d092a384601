/*
 * Reads a value's trimmed text as a whole number, a real or a boolean. Blank text gives 0 or
 * false, and text none of the rules reads goes to notA, which throws db::Error 22018 quoting the
 * untrimmed text.
 */
#include "db/ValueText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "db/Error.h"
#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::db {

namespace {

[[noreturn]] void notA(std::string_view what, std::string_view text) {
  std::string msg = "'" + std::string(text) + "' is not " + std::string(what);
  throw Error(msg, {ErrorRecord{"22018", msg, 0}});
}

bool parseReal(std::string_view t, double& out) {
  // from_chars takes no leading '+', so it is dropped here; any character left unread makes the
  // parse fail.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return ec == std::errc() && end == t.data() + t.size();
}

}  // namespace

std::int64_t integerFromText(std::string_view text) {
  std::string_view t = text::trimmed(text);
  if (t.empty()) return 0;
  std::string_view digits = (!t.empty() && t.front() == '+') ? t.substr(1) : t;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec == std::errc() && end == digits.data() + digits.size()) return n;
  double d = 0;
  // When the integer parse fails ("12.9", "1e3", or beyond int64), the text is read as a real and
  // truncated toward zero ("12.9" gives 12, "-3.7" gives -3), within ±9.2e18 so the cast cannot
  // overflow.
  if (parseReal(t, d) && std::isfinite(d) && d > -9.2e18 && d < 9.2e18) return static_cast<std::int64_t>(d);
  notA("a whole number", text);
}

double realFromText(std::string_view text) {
  std::string_view t = text::trimmed(text);
  if (t.empty()) return 0;
  double d = 0;
  if (parseReal(t, d)) return d;
  notA("a number", text);
}

bool booleanFromText(std::string_view text) {
  std::string_view t = text::trimmed(text);
  if (t.empty()) return false;
  for (auto yes : {"true", "t", "yes", "y"})
    if (text::equalsIgnoringAsciiCase(t, yes)) return true;
  for (auto no : {"false", "f", "no", "n"})
    if (text::equalsIgnoringAsciiCase(t, no)) return false;
  double d = 0;
  // Any other number: "0" and "0.0" read false, "-1" and "2.5" read true.
  if (parseReal(t, d)) return d != 0;
  notA("a boolean", text);
}

}  // namespace casesync::db
