/*
 * Writes LocalDateTime fields through a picture and reads back the system's fixed date and time
 * forms. Formatting walks the picture left to right, matching a token at each position and
 * remembering whether the previous field was an hour to decide what MM means. Parsing runs a
 * Scanner over the trimmed text, tries the date form first and then a time, and checks the
 * assembled fields against the calendar only at the end.
 */
#include "text/DateTimeText.h"

#include <cctype>
#include <cstdio>

#include "text/AsciiCase.h"
#include "text/Blanks.h"
#include "text/Calendar.h"

namespace casesync::text {
namespace {

bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view token) {
  return startsWithIgnoringAsciiCase(text.substr(pos), token);
}

void appendNumber(std::string& out, int value, int width) {
  char buf[16];
  // "%0*d" zero-pads to width; a wider value is printed in full, so year 12345 gives five digits.
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}

// A cursor over the text being parsed; every reader consumes on success only.
struct Scanner {
  std::string_view text;
  std::size_t pos = 0;

  // Reads exactly count digits; on a short text or a non-digit, neither value nor pos changes. pos
  // never passes the text's size, so the subtraction cannot wrap.
  bool digits(int count, int& value) {
    if (text.size() - pos < static_cast<std::size_t>(count)) return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
      char c = text[pos + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    value = v;
    pos += count;
    return true;
  }
  bool literal(char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  }
  bool atEnd() const { return pos == text.size(); }
};

bool parseDate(Scanner& s, LocalDateTime& t) {
  // A partial match such as "2023-1" has already moved pos; restoring the copy lets parseTime
  // retry the same text from its start.
  Scanner save = s;
  if (s.digits(4, t.year) && s.literal('-') && s.digits(2, t.month) && s.literal('-') && s.digits(2, t.day))
    return true;
  s = save;
  return false;
}

bool parseTime(Scanner& s, LocalDateTime& t) {
  if (!(s.digits(2, t.hour) && s.literal(':') && s.digits(2, t.minute))) return false;
  // parseTime does not restore pos on failure; every caller gives up with nullopt when it fails.
  if (!s.literal(':')) return true;
  if (!s.digits(2, t.second)) return false;
  if (!s.literal('.')) return true;
  // One to three digits of a fraction of a second: ".5" is half a second.
  int fraction = 0, count = 0;
  while (count < 3 && s.pos < s.text.size() && std::isdigit(static_cast<unsigned char>(s.text[s.pos]))) {
    fraction = fraction * 10 + (s.text[s.pos++] - '0');
    ++count;
  }
  // A dot with no digits after it, as in "12:30:15.", is rejected; a fourth digit is left unread
  // and then fails the end-of-text check in parseDateTime.
  if (count == 0) return false;
  while (count++ < 3) fraction *= 10;
  t.millisecond = fraction;
  return true;
}

}  // namespace

std::string formatDateTime(std::string_view picture, const LocalDateTime& t) {
  enum class Last { None, Hour, Other } last = Last::None;
  std::string out;
  out.reserve(picture.size() + 4);
  std::size_t i = 0;
  while (i < picture.size()) {
    // A letter that starts no token, such as a lone "Y", falls through to the literal copy below.
    if (startsWithNoCase(picture, i, "yyyy")) {
      appendNumber(out, t.year, 4), i += 4, last = Last::Other;
    } else if (startsWithNoCase(picture, i, "zzz")) {
      appendNumber(out, t.millisecond, 3), i += 3, last = Last::Other;
    } else if (startsWithNoCase(picture, i, "mm")) {
      // After an hour, MM is the minutes ("HH:MM"); separators in between do
      // not count, only the previous field does.
      appendNumber(out, last == Last::Hour ? t.minute : t.month, 2), i += 2, last = Last::Other;
    } else if (startsWithNoCase(picture, i, "dd")) {
      appendNumber(out, t.day, 2), i += 2, last = Last::Other;
    } else if (startsWithNoCase(picture, i, "hh")) {
      appendNumber(out, t.hour, 2), i += 2, last = Last::Hour;
    } else if (startsWithNoCase(picture, i, "nn")) {
      appendNumber(out, t.minute, 2), i += 2, last = Last::Other;
    } else if (startsWithNoCase(picture, i, "ss")) {
      appendNumber(out, t.second, 2), i += 2, last = Last::Other;
    } else {
      out += picture[i++];
    }
  }
  return out;
}

std::optional<LocalDateTime> parseDateTime(std::string_view text) {
  Scanner s{trimmed(text)};
  LocalDateTime t;  // 1899-12-30 00:00:00.000 until a part says otherwise
  if (parseDate(s, t)) {
    if (!s.atEnd()) {
      // Fixed-width date columns joined to a time leave several blanks between.
      if (!s.literal(' ')) return std::nullopt;
      while (s.literal(' ')) {
      }
      if (!parseTime(s, t)) return std::nullopt;
    }
  } else if (!parseTime(s, t)) {
    return std::nullopt;
  }
  // Parsing checks only the shape; isValid rejects well-formed but impossible values such as
  // 2023-02-29 or 24:00.
  if (!s.atEnd() || !isValid(t)) return std::nullopt;
  return t;
}

}  // namespace casesync::text
