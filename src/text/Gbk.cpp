#include "text/Gbk.h"

#include <algorithm>
#include <cstdio>

#include "text/IconvConverter.h"

namespace casesync::text {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

std::string hexByte(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// Length of the UTF-8 sequence that starts at text[pos], judged by its lead
// byte only; 1 for a byte that cannot start one. Used to skip a character GBK
// has no place for.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos) {
  auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t n = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  for (std::size_t i = 1; i < n; ++i)
    if (pos + i >= text.size() || (static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
  return n;
}

// GBK lead bytes are 0x81-0xFE; a lead byte is always followed by its trail
// byte in text that came out of a conversion.
bool isGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// ASCII reads the same in both encodings, and most log lines, statements and
// settings are ASCII or close to it: such a text needs no conversion at all.
bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One descriptor per thread and direction: opening one costs more than
// converting a line of log, and these run once per case. convert() resets the
// shift state, so a converter left after an invalid byte is as good as new.
IconvConverter& gbkToUtf8Converter() {
  thread_local IconvConverter converter("UTF-8", "GBK");
  return converter;
}

IconvConverter& utf8ToGbkConverter() {
  thread_local IconvConverter converter("GBK", "UTF-8");
  return converter;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk, OnInvalid onInvalid) {
  if (isAscii(gbk)) return std::string(gbk);
  IconvConverter& converter = gbkToUtf8Converter();
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  std::size_t pos = 0;
  while (pos < gbk.size()) {
    std::size_t consumed = 0;
    if (converter.convert(gbk.substr(pos), out, consumed) == IconvConverter::Result::Done) break;
    pos += consumed;
    if (onInvalid == OnInvalid::Throw)
      throw EncodingError("invalid GBK byte " + hexByte(static_cast<unsigned char>(gbk[pos])) + " at offset " +
                              std::to_string(pos),
                          pos);
    // Skip the offending byte alone: the byte after a bad lead byte may well
    // be a character of its own.
    out += kReplacementCharacter;
    ++pos;
  }
  return out;
}

std::string utf8ToGbk(std::string_view utf8, OnInvalid onInvalid) {
  if (isAscii(utf8)) return std::string(utf8);
  IconvConverter& converter = utf8ToGbkConverter();
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t consumed = 0;
    if (converter.convert(utf8.substr(pos), out, consumed) == IconvConverter::Result::Done) break;
    pos += consumed;
    if (onInvalid == OnInvalid::Throw)
      throw EncodingError("text at offset " + std::to_string(pos) + " is not UTF-8 or has no GBK form", pos);
    out += '?';
    pos += utf8SequenceLength(utf8, pos);
  }
  return out;
}

std::size_t gbkLength(std::string_view utf8) { return utf8ToGbk(utf8, OnInvalid::Replace).size(); }

std::string gbkMid(std::string_view utf8, std::size_t first, std::size_t count) {
  const std::string gbk = utf8ToGbk(utf8, OnInvalid::Replace);
  const std::size_t begin = first == 0 ? 0 : first - 1;
  if (begin >= gbk.size() || count == 0) return {};
  const std::size_t end = std::min(gbk.size(), begin + count);

  // Walk character by character; keep the ones wholly inside [begin, end).
  std::string head, inside, tail;
  std::size_t i = 0;
  while (i < end) {
    std::size_t width = isGbkLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size() ? 2 : 1;
    if (i >= begin && i + width <= end)
      inside.append(gbk, i, width);
    else if (i < begin && i + width > begin)
      head = kReplacementCharacter;
    else if (i >= begin)
      tail = kReplacementCharacter;
    i += width;
  }
  return head + gbkToUtf8(inside, OnInvalid::Replace) + tail;
}

std::string PadRight(std::string_view utf8, std::string_view fill, std::size_t width) {
  std::string out(utf8);
  std::size_t length = gbkLength(utf8);
  const std::size_t fillLength = gbkLength(fill);
  if (fillLength == 0) return out;
  while (length < width) {
    out += fill;
    length += fillLength;
  }
  return out;
}

}  // namespace casesync::text
