/*
 * Collects the lines of a doctor run and masks passwords in any text. Every text passed to ok,
 * warn or fail is first made one line and then masked before it is stored. As a result, lines()
 * and print only ever see masked text. failed and the exit status follow only from FAIL verdicts.
 * maskSecrets walks the text from one '=' to the next, copies each key unchanged and replaces only
 * the values of secret keys.
 */
#include "doctor/CheckReport.h"

#include <algorithm>
#include <cctype>

#include "db/ConnectionString.h"

namespace casesync::doctor {

namespace {

bool isKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Drops a line break a driver's message may carry: a check is one line.
std::string oneLine(std::string_view text) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

}  // namespace

// Example trace: "Server=a;Password=x;y" copies "Server=" and "a;Password=", replaces the value
// with "***" up to the ';', then appends ";y", giving "Server=a;Password=***;y".
std::string maskSecrets(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) break;
    // The key is the word before '=' (blanks between them allowed).
    std::size_t keyEnd = eq;
    while (keyEnd > i && text[keyEnd - 1] == ' ') --keyEnd;
    std::size_t keyStart = keyEnd;
    while (keyStart > i && isKeyChar(text[keyStart - 1])) --keyStart;
    const std::string_view key = text.substr(keyStart, keyEnd - keyStart);
    out.append(text.substr(i, eq + 1 - i));
    i = eq + 1;
    // Non-secret values are not skipped here; the next search for '=' copies them along with the
    // following key.
    if (!db::isSecretConnectionKey(key)) continue;
    // The value ends at the next ';' — or, quoted, at its closing quote.
    std::size_t end = i;
    while (end < text.size() && text[end] == ' ') ++end;
    // Inside a quoted value, a doubled quote is an escaped quote, so a ';' between the quotes does
    // not end the value.
    if (end < text.size() && (text[end] == '"' || text[end] == '\'')) {
      const char quote = text[end++];
      while (end < text.size()) {
        if (text[end] == quote && (end + 1 >= text.size() || text[end + 1] != quote)) {
          ++end;
          break;
        }
        end += text[end] == quote ? 2 : 1;
      }
    }
    // Any text after the closing quote, up to the next ';', is masked too. When there is no ';',
    // the mask runs to the end of the text.
    end = std::min(text.find(';', end), text.size());
    // Any blanks before the value are replaced along with it.
    out += "***";
    i = end;
  }
  // Copies whatever follows the last '=' that was handled.
  if (i < text.size()) out.append(text.substr(i));
  return out;
}

void CheckReport::ok(std::string_view subject, std::string_view finding) { add(Verdict::Ok, subject, finding, {}); }

void CheckReport::warn(std::string_view subject, std::string_view finding, std::string_view remedy) {
  add(Verdict::Warn, subject, finding, remedy);
}

void CheckReport::fail(std::string_view subject, std::string_view finding, std::string_view remedy) {
  add(Verdict::Fail, subject, finding, remedy);
}

// Warnings do not count; a single FAIL line is enough.
bool CheckReport::failed() const {
  return std::any_of(lines_.begin(), lines_.end(), [](const CheckLine& l) { return l.verdict == Verdict::Fail; });
}

void CheckReport::add(Verdict verdict, std::string_view subject, std::string_view finding, std::string_view remedy) {
  lines_.push_back(CheckLine{verdict, maskSecrets(oneLine(subject)), maskSecrets(oneLine(finding)),
                             maskSecrets(oneLine(remedy))});
}

void CheckReport::print(std::ostream& out) const {
  for (const CheckLine& line : lines_) {
    // "OK  " is padded to four characters so the subjects line up after WARN and FAIL.
    const char* verdict = line.verdict == Verdict::Ok ? "OK  " : line.verdict == Verdict::Warn ? "WARN" : "FAIL";
    out << verdict << " " << line.subject << ": " << line.finding;
    if (!line.remedy.empty()) out << " -- " << line.remedy;
    out << "\n";
  }
}

}  // namespace casesync::doctor
