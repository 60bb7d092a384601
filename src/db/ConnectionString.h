// db::ConnectionString: a connection string in OLE DB form, split into its
// key/value pairs, e.g.
//   Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password="a;b";Data Source=host,1433
//
// Keys are matched without regard to letter case, as OLE DB does; a key given
// twice keeps its last value. A value that holds ';' or leading blanks is
// quoted with " or ', the quote doubled inside. The parsed object owns its
// strings and is a plain value: any thread may use its own copy.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace casesync::db {

class ConnectionString {
 public:
  // Throws db::Error (08001) when a quoted value is not closed or a part has no key.
  static ConnectionString parse(std::string_view text);

  // The value of `key`, or `fallback` when the string does not name it.
  std::string get(std::string_view key, std::string_view fallback = {}) const;
  bool has(std::string_view key) const;

  // "Provider" without its version suffix, upper-cased: "SQLOLEDB.1" -> "SQLOLEDB".
  std::string providerName() const;

  // Pairs in their first-seen order, keys as written.
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

  // The string with every secret (Password, PWD) replaced by "***", for messages.
  std::string redacted() const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// True for keys whose values must never be shown: Password and PWD.
bool isSecretConnectionKey(std::string_view key);

// `value` as it may stand after "Key=" in a connection string: unchanged, or
// quoted with " (doubled inside) when it holds ';', a quote, or blanks at
// either end, so that a value can never end its pair early and add keys.
std::string connectionStringValue(std::string_view value);

}  // namespace casesync::db
