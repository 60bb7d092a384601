// ConnectionSettings: the six settings that describe an upper-level database
// (provider, login, password, address, database name, port) and the two
// connection strings made from them — the login form every server connection
// uses, and the integrated-security form the connection test falls back to.
//
// Every value goes through db::connectionStringValue, so a password or an
// address holding ';' stays one value and cannot add keys of its own.
// The strings carry the password in the clear: show them only through
// db::ConnectionString::redacted().
//
// Plain values and pure functions; any thread.
#pragma once

#include <string>

namespace casesync::config {

class ConfigReading;


struct ServerSettings {
  std::string provider, userId, password, dataSource, initialCatalog, port;
};

// [KvUp] as the connection test reads it: User ID, PassWord, Data Source and
// Port through DecodeConfigValue (they may be stored scrambled), Provider and
// Initial Catalog as stored; each missing key reads empty.
ServerSettings readUploadServerSettings(const config::ConfigReading& reading);

// "Provider=P;Persist Security Info=False;User ID=U;Password=W;Initial Catalog=C;Data Source=S"
// with ",PORT" after the address when a port is given.
std::string composeConnectionString(const ServerSettings& settings);

// "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=C;User ID=U;Data Source=S;"
// The login of the Windows account; it names its own provider and carries no
// password (nor a port: it is only tried when none is configured).
std::string composeIntegratedSecurityString(const ServerSettings& settings);

}  // namespace casesync::config
