#include "db/odbc/OdbcConnectionString.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "db/ConnectionString.h"
#include "db/Error.h"
#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::db::odbc {

namespace {

std::string trim(std::string_view s) { return std::string(text::trimmed(s)); }

std::string braced(std::string_view value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

// From `open` (a brace or quote) to just past its closing partner; a doubled
// partner inside is part of the value.
std::size_t skipEnclosed(std::string_view text, std::size_t open, char close) {
  for (std::size_t j = open + 1; j < text.size(); ++j) {
    if (text[j] != close) continue;
    if (j + 1 < text.size() && text[j + 1] == close) {
      ++j;
      continue;
    }
    return j + 1;
  }
  return text.size();
}

class OdbcString {
 public:
  void add(std::string_view key, std::string_view value) {
    if (!text_.empty()) text_ += ';';
    text_ += key;
    text_ += '=';
    text_ += odbcValue(value);
  }
  void addBraced(std::string_view key, std::string_view value) {
    if (!text_.empty()) text_ += ';';
    text_ += key;
    text_ += '=';
    text_ += braced(value);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

bool isSqlServerProvider(std::string_view provider) {
  return provider == "SQLOLEDB" || provider == "MSOLEDBSQL" || provider.starts_with("SQLNCLI");
}

bool isTrusted(const ConnectionString& cs) {
  std::string v = trim(cs.get("Integrated Security"));
  return text::equalsIgnoringAsciiCase(v, "SSPI") || text::equalsIgnoringAsciiCase(v, "true") || text::equalsIgnoringAsciiCase(v, "yes");
}

std::string sqlServerString(const ConnectionString& cs, std::string_view driver) {
  OdbcString out;
  out.addBraced("DRIVER", driver);

  std::string host = trim(cs.get("Data Source"));
  std::string port;
  if (std::size_t comma = host.rfind(','); comma != std::string::npos) {
    port = trim(host.substr(comma + 1));
    host = trim(host.substr(0, comma));
  }
  // OLE DB's names for the local default instance mean nothing to a Unix driver.
  if (host == "." || text::equalsIgnoringAsciiCase(host, "(local)")) host = "localhost";
  // FreeTDS wants the port as a keyword of its own; Microsoft's driver reads "host,port".
  const bool freeTds = text::containsIgnoringAsciiCase(driver, "tds");
  if (freeTds || port.empty()) {
    out.add("SERVER", host);
    if (!port.empty()) out.add("PORT", port);
  } else {
    out.add("SERVER", host + "," + port);
  }

  if (cs.has("Initial Catalog")) out.add("DATABASE", cs.get("Initial Catalog"));
  if (isTrusted(cs)) {
    out.add("Trusted_Connection", "yes");
  } else {
    if (cs.has("User ID")) out.add("UID", cs.get("User ID"));
    if (cs.has("Password")) out.add("PWD", cs.get("Password"));
  }
  // SQLOLEDB let a step read one query while running statements beside it on
  // the same connection (the download reads a case's rows in the middle of
  // the case list); over ODBC that takes multiple active result sets.
  out.add("MARS_Connection", "yes");
  if (freeTds) out.add("ClientCharset", "UTF-8");
  return out.text();
}

// MSDASQL hands the rest of the string to the ODBC data source; the OLE DB
// names of the common keys are translated.
std::string dataSourceString(const ConnectionString& cs) {
  if (cs.has("Extended Properties")) return cs.get("Extended Properties");
  const bool namesSource = cs.has("DSN") || cs.has("Driver");
  OdbcString out;
  for (const auto& [key, value] : cs.entries()) {
    if (text::equalsIgnoringAsciiCase(key, "Provider") || text::equalsIgnoringAsciiCase(key, "Persist Security Info")) continue;
    std::string_view odbcKey = key;
    if (text::equalsIgnoringAsciiCase(key, "Data Source")) {
      if (namesSource) continue;
      odbcKey = "DSN";
    } else if (text::equalsIgnoringAsciiCase(key, "User ID")) {
      odbcKey = "UID";
    } else if (text::equalsIgnoringAsciiCase(key, "Password")) {
      odbcKey = "PWD";
    } else if (text::equalsIgnoringAsciiCase(key, "Initial Catalog")) {
      odbcKey = "DATABASE";
    }
    out.add(odbcKey, value);
  }
  return out.text();
}

}  // namespace

std::string sqlServerDriverSetting() {
  const char* setting = std::getenv("CASESYNC_ODBC_DRIVER");
  std::string driver = setting ? trim(setting) : std::string();
  return driver.empty() ? std::string("FreeTDS") : driver;
}

std::string odbcConnectionString(std::string_view oleDbConnectionString, std::string_view sqlServerDriver) {
  ConnectionString cs = ConnectionString::parse(oleDbConnectionString);
  std::string provider = cs.providerName();
  if (isSqlServerProvider(provider)) return sqlServerString(cs, sqlServerDriver);
  if (provider == "MSDASQL" || (provider.empty() && (cs.has("DSN") || cs.has("Driver"))))
    return dataSourceString(cs);
  std::string message = "the provider \"" + cs.get("Provider") + "\" is not reached through ODBC";
  throw Error(message, {ErrorRecord{"08001", message, 0}});
}

std::string odbcValue(std::string_view value) {
  // A value the caller already wrote in ODBC's braces (Driver={SQLite3}) stays as written.
  if (value.size() >= 2 && value.front() == '{' && value.back() == '}') return std::string(value);
  bool plain = value.find_first_of(";{}") == std::string_view::npos &&
               (value.empty() || (!text::isBlank(value.front()) && !text::isBlank(value.back())));
  return plain ? std::string(value) : braced(value);
}

std::string maskSecrets(std::string_view message) {
  std::string out;
  std::size_t i = 0;
  while (i < message.size()) {
    std::size_t keyLength = 0;
    for (std::string_view key : {std::string_view("PWD="), std::string_view("Password=")}) {
      bool atWordStart = i == 0 || !std::isalnum(static_cast<unsigned char>(message[i - 1]));
      if (atWordStart && text::equalsIgnoringAsciiCase(message.substr(i, key.size()), key)) keyLength = key.size();
    }
    if (keyLength == 0) {
      out += message[i++];
      continue;
    }
    out.append(message.substr(i, keyLength));
    out += "***";
    std::size_t j = i + keyLength;
    const char first = j < message.size() ? message[j] : ';';
    if (first == '{')  // ODBC braces
      j = skipEnclosed(message, j, '}');
    else if (first == '"' || first == '\'')  // OLE DB quotes
      j = skipEnclosed(message, j, first);
    else
      while (j < message.size() && message[j] != ';') ++j;
    i = j;
  }
  return out;
}

}  // namespace casesync::db::odbc
