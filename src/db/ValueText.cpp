#include "db/ValueText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "db/Error.h"

namespace casesync::db {

namespace {

std::string_view trimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

[[noreturn]] void notA(std::string_view what, std::string_view text) {
  std::string msg = "'" + std::string(text) + "' is not " + std::string(what);
  throw Error(msg, {ErrorRecord{"22018", msg, 0}});
}

bool parseReal(std::string_view t, double& out) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return ec == std::errc() && end == t.data() + t.size();
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

std::int64_t integerFromText(std::string_view text) {
  std::string_view t = trimBlanks(text);
  if (t.empty()) return 0;
  std::string_view digits = (!t.empty() && t.front() == '+') ? t.substr(1) : t;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec == std::errc() && end == digits.data() + digits.size()) return n;
  double d = 0;
  if (parseReal(t, d) && std::isfinite(d) && d > -9.2e18 && d < 9.2e18) return static_cast<std::int64_t>(d);
  notA("a whole number", text);
}

double realFromText(std::string_view text) {
  std::string_view t = trimBlanks(text);
  if (t.empty()) return 0;
  double d = 0;
  if (parseReal(t, d)) return d;
  notA("a number", text);
}

bool booleanFromText(std::string_view text) {
  std::string_view t = trimBlanks(text);
  if (t.empty()) return false;
  for (auto yes : {"true", "t", "yes", "y"})
    if (equalsNoCase(t, yes)) return true;
  for (auto no : {"false", "f", "no", "n"})
    if (equalsNoCase(t, no)) return false;
  double d = 0;
  if (parseReal(t, d)) return d != 0;
  notA("a boolean", text);
}

}  // namespace casesync::db
