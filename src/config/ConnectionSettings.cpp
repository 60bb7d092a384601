/*
 * Reads the six upper-level server settings from one reading and builds the two connection strings
 * from them. Each value is quoted by connectionStringValue before it is joined.
 */
#include "config/ConnectionSettings.h"

#include "config/ConfigReading.h"
#include "config/Settings.h"
#include "db/ConnectionString.h"

namespace casesync::config {

using db::connectionStringValue;

// Provider and Initial Catalog are read as UTF-8 text. The other four are decoded first because
// they may be stored scrambled. All six come from one reading, so they agree.
ServerSettings readUploadServerSettings(const config::ConfigReading& reading) {
  namespace s = setting;
  ServerSettings settings;
  settings.provider = reading.ReadConfigString(s::KvUpProvider);
  settings.userId = reading.readDecoded(s::KvUpUserId);
  settings.password = reading.readDecoded(s::KvUpPassWord);
  settings.dataSource = reading.readDecoded(s::KvUpDataSource);
  settings.initialCatalog = reading.ReadConfigString(s::KvUpInitialCatalog);
  settings.port = reading.readDecoded(s::KvUpPort);
  return settings;
}

std::string composeConnectionString(const ServerSettings& s) {
  // The port belongs to the address ("host,1433"); quoting them as one value
  // keeps the pair intact when either needs quotes.
  return "Provider=" + connectionStringValue(s.provider) + ";Persist Security Info=False;User ID=" +
         connectionStringValue(s.userId) + ";Password=" + connectionStringValue(s.password) +
         ";Initial Catalog=" + connectionStringValue(s.initialCatalog) + ";Data Source=" +
         connectionStringValue(s.port.empty() ? s.dataSource : s.dataSource + "," + s.port);
}

// The provider, password and port settings are not used in this form.
std::string composeIntegratedSecurityString(const ServerSettings& s) {
  return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=" +
         connectionStringValue(s.initialCatalog) + ";User ID=" + connectionStringValue(s.userId) +
         ";Data Source=" + connectionStringValue(s.dataSource) + ";";
}

}  // namespace casesync::config
