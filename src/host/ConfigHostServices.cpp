/*
 * Implements the host services from the configuration file under the host folder.
 * connectionStringFor reads the kind's section afresh on each call and either takes its
 * ConnectionString or composes one from the separate keys. GetSvrParam only hands that string to
 * the connection. The two parsers turn stored date and time texts into LocalDateTime values,
 * throwing invalid_argument for unreadable ones.
 */
#include "host/ConfigHostServices.h"

#include <stdexcept>

#include "config/ConfigFile.h"
#include "db/SqliteDataSource.h"
#include "text/AsciiCase.h"
#include "text/Blanks.h"
#include "text/DateTimeText.h"

namespace casesync::host {

namespace {

// `needsDate`: a time alone ("10:20") is no date, though it parses as one.
text::LocalDateTime parseStored(std::string_view text, const char* what, bool needsDate) {
  const std::optional<text::LocalDateTime> t = text::parseDateTime(text);
  // The dash test rejects a time-only text such as "10:20" when a date is wanted. The message
  // names the kind of text and quotes it.
  if (!t || (needsDate && text.find('-') == std::string_view::npos)) throw std::invalid_argument(std::string("unreadable ") + what + " text \"" + std::string(text) + "\"");
  return *t;
}

}  // namespace

ConfigHostServices::ConfigHostServices(std::filesystem::path hostDir, ShareData shareData)
    : hostDir_(std::move(hostDir)), shareData_(std::move(shareData)) {}

std::string ConfigHostServices::connectionStringFor(std::string_view kind) const {
  namespace key = config::serverkey;
  const config::ConfigReading settings = config::ConfigFile::inHostDir(hostDir_).open();
  const auto read = [&](std::string_view name) { return settings.ReadConfigString(kind, name, ""); };

  std::string connectionString = read(key::ConnectionString);
  if (connectionString.empty()) {
    ServerSettings server;
    server.provider = read(key::Provider);
    server.initialCatalog = read(key::InitialCatalog);
    // Only the upload server's values may be stored scrambled.
    const bool mayBeScrambled = text::equalsIgnoringAsciiCase(kind, config::setting::KvUpDataSource.section);
    const auto secret = [&](std::string_view name) {
      return mayBeScrambled ? settings.readDecoded(config::Setting{kind, name, ""}) : read(name);
    };
    server.userId = secret(key::UserId);
    server.password = secret(key::PassWord);
    server.dataSource = secret(key::DataSource);
    server.port = secret(key::Port);
    // Every read defaults to an empty text, so Provider and Data Source both empty means the
    // section is missing or holds neither key.
    if (server.provider.empty() && server.dataSource.empty())
      throw std::runtime_error("no connection settings for server kind \"" + std::string(kind) +
                               "\" in INI/KVINI.ini (section [" + std::string(kind) + "])");
    connectionString = composeConnectionString(server);
  }
  // A SQLite file named relative to the host program belongs to that folder.
  return db::anchorSqliteDataSource(connectionString, hostDir_);
}

void ConfigHostServices::GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) {
  connection.setConnectionString(connectionStringFor(kind));
}

text::LocalDateTime ConfigHostServices::FormatStrToDate(std::string_view text) const {
  // An empty date means nothing was stored yet: the earliest date there is.
  if (text::trimmed(text).empty()) return text::LocalDateTime{};
  text::LocalDateTime t = parseStored(text, "date", true);
  // Any time part the text carried is dropped, so the result is midnight of that date.
  t.hour = t.minute = t.second = t.millisecond = 0;
  return t;
}

text::LocalDateTime ConfigHostServices::FormatStrToTime(std::string_view text) const {
  if (text::trimmed(text).empty()) return text::LocalDateTime{};
  const text::LocalDateTime parsed = parseStored(text, "time", false);
  // Only the four time fields are copied; the parsed date is discarded.
  text::LocalDateTime t;  // the time of day on 1899-12-30
  t.hour = parsed.hour;
  t.minute = parsed.minute;
  t.second = parsed.second;
  t.millisecond = parsed.millisecond;
  return t;
}

}  // namespace casesync::host
