/*
 * Changes case and compares case-blind by touching only the bytes 'a'-'z' and 'A'-'Z', so
 * multibyte GBK or UTF-8 bytes pass through unchanged; every comparison maps both sides to upper
 * case and then compares byte by byte.
 */
#include "text/AsciiCase.h"

#include <algorithm>

namespace casesync::text {
namespace {

// Bytes at or above 0x80 fail both range tests whether char is signed or not, so they are returned
// as they are.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string toUpperAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), upper);
  return out;
}

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool containsIgnoringAsciiCase(std::string_view text, std::string_view word) {
  // Tries a full comparison at each start offset; an empty word matches at offset 0, and a word
  // longer than the text never enters the loop, giving false.
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
    if (equalsIgnoringAsciiCase(text.substr(i, word.size()), word)) return true;
  return false;
}

}  // namespace casesync::text
