#include "config/ProfileEditor.h"

#include <optional>
#include <vector>

#include "config/ConfigError.h"
#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::config {
namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

struct Line {
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::size_t begin = 0, end = 0;  // content, without its line break
  std::size_t next = 0;            // start of the following line
  // Section: the name, or nothing for a header that lacks its ']'.
  std::optional<std::string_view> section;
  // Key: the name and the value's place (blanks around it excluded).
  std::string_view key;
  std::size_t valueBegin = 0, valueEnd = 0;
};

Line classify(std::string_view text, std::size_t begin, std::size_t end, std::size_t next) {
  Line line;
  line.begin = begin, line.end = end, line.next = next;
  std::size_t p = begin;
  while (p < end && text::isBlank(text[p])) ++p;
  if (p == end || text[p] == ';' || text[p] == '#') return line;
  if (text[p] == '[') {
    line.kind = Line::Kind::Section;
    ++p;
    while (p < end && text::isBlank(text[p])) ++p;
    const std::size_t close = text.find(']', p);
    if (close != std::string_view::npos && close < end) line.section = text::trimmedRight(text.substr(p, close - p));
    return line;
  }
  const std::size_t eq = text.find('=', p);
  if (eq == std::string_view::npos || eq >= end || eq == p) return line;
  line.kind = Line::Kind::Key;
  line.key = text::trimmedRight(text.substr(p, eq - p));
  std::size_t v = eq + 1;
  while (v < end && text::isBlank(text[v])) ++v;
  std::size_t ve = end;
  while (ve > v && text::isBlank(text[ve - 1])) --ve;
  line.valueBegin = v, line.valueEnd = ve;
  return line;
}

// The lines the reader sees: after a UTF-8 byte-order mark, which the
// parser skips (a file saved by an editor in UTF-8 mode starts with one), and
// up to the first NUL byte.
std::vector<Line> splitLines(std::string_view content) {
  const std::size_t limit = std::min(content.find('\0'), content.size());
  std::vector<Line> lines;
  std::size_t pos = content.substr(0, limit).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (pos < limit) {
    std::size_t end = pos;
    while (end < limit && !isLineEnd(content[end])) ++end;
    std::size_t next = end;
    if (next < limit) next += (content[next] == '\r' && next + 1 < limit && content[next + 1] == '\n') ? 2 : 1;
    lines.push_back(classify(content, pos, end, next));
    pos = next;
  }
  return lines;
}

// New lines follow the file's own line breaks; a new file gets CR LF, as the
// Windows tools that maintain it write.
std::string_view lineBreakOf(std::string_view content) {
  const std::size_t p = content.find_first_of("\r\n");
  if (p == std::string_view::npos) return "\r\n";
  if (content[p] == '\n') return "\n";
  return p + 1 < content.size() && content[p + 1] == '\n' ? "\r\n" : "\r";
}

void requireName(std::string_view name, std::string_view forbidden, const char* what) {
  if (name.empty() || name.find_first_of(forbidden) != std::string_view::npos || text::isBlank(name.front()) ||
      text::isBlank(name.back()) || name.front() == ';' || name.front() == '#' || name.front() == '[')
    throw ConfigError(std::string("cannot write a profile ") + what + " named \"" + std::string(name) + "\"");
}

}  // namespace

std::string setProfileValue(std::string_view content, std::string_view section, std::string_view key,
                            std::string_view value) {
  requireName(section, std::string_view("]\r\n\0", 4), "section");
  requireName(key, std::string_view("=\r\n\0", 4), "key");
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    throw ConfigError("a profile value must be one line; [" + std::string(section) + "] " + std::string(key));

  const std::vector<Line> lines = splitLines(content);
  const std::string_view lineBreak = lineBreakOf(content);
  std::string out(content);

  // The key's first line in a section of that name: change the value only.
  bool inSection = false;
  for (const Line& line : lines) {
    if (line.kind == Line::Kind::Section) inSection = line.section && text::equalsIgnoringAsciiCase(*line.section, section);
    if (inSection && line.kind == Line::Kind::Key && text::equalsIgnoringAsciiCase(line.key, key))
      return out.replace(line.valueBegin, line.valueEnd - line.valueBegin, value);
  }

  const std::string newLine = std::string(key) + "=" + std::string(value);
  // The section without the key: add it after the section's last key line
  // (after the header when it has none), before blank lines and comments
  // that lead into the next section.
  const Line* anchor = nullptr;
  for (const Line& line : lines) {
    if (line.kind == Line::Kind::Section) {
      if (anchor) break;
      if (line.section && text::equalsIgnoringAsciiCase(*line.section, section)) anchor = &line;
    } else if (anchor && line.kind == Line::Kind::Key) {
      anchor = &line;
    }
  }
  if (anchor) {
    if (anchor->next == anchor->end)  // the file's last line has no break yet
      return out.insert(anchor->end, std::string(lineBreak) + newLine);
    return out.insert(anchor->next, newLine + std::string(lineBreak));
  }

  // No such section: add it at the end.
  if (!out.empty() && !isLineEnd(out.back())) out += lineBreak;
  out.append("[").append(section).append("]").append(lineBreak);
  out.append(newLine).append(lineBreak);
  return out;
}

}  // namespace casesync::config
