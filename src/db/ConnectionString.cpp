/*
 * Splits OLE DB connection strings into key/value pairs and writes values back in a form that
 * parses again. parse walks the text one pair at a time; redacted rebuilds it through
 * connectionStringValue, masking secrets while other values keep their quoting; every lookup
 * compares keys without letter case.
 */
#include "db/ConnectionString.h"

#include "db/Error.h"
#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::db {

namespace {

[[noreturn]] void malformed(const std::string& why) {
  std::string msg = "malformed connection string: " + why;
  // SQLSTATE class 08 lets callers treat a bad string like any other failed connect.
  throw Error(msg, {ErrorRecord{"08001", msg, 0}});
}

bool needsQuotes(std::string_view value) {
  if (value.empty()) return false;
  if (value.find_first_of(";\"'") != std::string_view::npos) return true;
  return text::isBlank(value.front()) || text::isBlank(value.back());
}

std::string quoteValue(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    out += c;
    // Only the double quote is doubled, since it is the quote wrapped around the value: a"b
    // becomes "a""b".
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace

std::string connectionStringValue(std::string_view value) {
  return needsQuotes(value) ? quoteValue(value) : std::string(value);
}

bool isSecretConnectionKey(std::string_view key) { return text::equalsIgnoringAsciiCase(key, "Password") || text::equalsIgnoringAsciiCase(key, "PWD"); }

ConnectionString ConnectionString::parse(std::string_view text) {
  ConnectionString cs;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t eq = text.find('=', i);
    std::size_t semi = text.find(';', i);
    // No '=' before the next ';', or none left at all, means this part holds no pair.
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      // A part without '=': only blanks are allowed there (e.g. a trailing ";").
      std::size_t end = semi == std::string_view::npos ? text.size() : semi;
      if (!text::trimmed(text.substr(i, end - i)).empty()) malformed("a part has no '='");
      i = end + 1;
      continue;
    }
    std::string_view key = text::trimmed(text.substr(i, eq - i));
    if (key.empty()) malformed("a value has no key");

    std::size_t j = eq + 1;
    while (j < text.size() && text::isBlank(text[j])) ++j;
    std::string value;
    // Inside quotes a doubled quote stands for one and ';' is plain text: 'it''s' reads as it's,
    // and "a;b" keeps its ';'.
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
      const char quote = text[j++];
      for (;;) {
        if (j >= text.size()) malformed("a quoted value is not closed");
        if (text[j] == quote) {
          if (j + 1 < text.size() && text[j + 1] == quote) {
            value += quote;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += text[j++];
      }
      std::size_t end = text.find(';', j);
      if (end == std::string_view::npos) end = text.size();
      if (!text::trimmed(text.substr(j, end - j)).empty()) malformed("text follows a quoted value");
      i = end + 1;
    } else {
      // An unquoted value runs to the next ';' and may hold '=': "k=a=b" gives a=b.
      std::size_t end = text.find(';', j);
      if (end == std::string_view::npos) end = text.size();
      value = std::string(text::trimmed(text.substr(j, end - j)));
      // When no ';' follows, i passes the end and the loop stops.
      i = end + 1;
    }

    bool replaced = false;
    // A repeated key overwrites in place, keeping the first spelling and position: "a=1;A=2"
    // yields a single pair a=2.
    for (auto& [k, v] : cs.entries_) {
      if (text::equalsIgnoringAsciiCase(k, key)) {
        v = value;
        replaced = true;
        break;
      }
    }
    if (!replaced) cs.entries_.emplace_back(std::string(key), std::move(value));
  }
  return cs;
}

// Keys are unique after parse, so the first match is the only one.
std::string ConnectionString::get(std::string_view key, std::string_view fallback) const {
  for (const auto& [k, v] : entries_)
    if (text::equalsIgnoringAsciiCase(k, key)) return v;
  return std::string(fallback);
}

bool ConnectionString::has(std::string_view key) const {
  for (const auto& entry : entries_)
    if (text::equalsIgnoringAsciiCase(entry.first, key)) return true;
  return false;
}

std::string ConnectionString::providerName() const {
  std::string p(text::trimmed(get("Provider")));
  // Version suffixes ("SQLOLEDB.1", "MSOLEDBSQL.19") name the same provider.
  if (std::size_t dot = p.find('.'); dot != std::string::npos) p.resize(dot);
  return text::toUpperAscii(p);
}

std::string ConnectionString::redacted() const {
  std::string out;
  for (const auto& [k, v] : entries_) {
    if (!out.empty()) out += ';';
    out += k;
    out += '=';
    // Keys keep their written spelling; values pass through connectionStringValue so that the
    // output can be parsed back.
    if (isSecretConnectionKey(k))
      out += "***";
    else
      out += connectionStringValue(v);
  }
  return out;
}

}  // namespace casesync::db
