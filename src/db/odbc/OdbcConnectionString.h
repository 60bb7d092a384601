// Turns a connection string in OLE DB form (as the configuration file and
// the host services write it) into the ODBC connection string that reaches
// the same database through unixODBC.
//
//   Provider=SQLOLEDB.1;…;User ID=u;Password=p;Initial Catalog=db;Data Source=host,port
//     -> DRIVER={FreeTDS};SERVER=host;PORT=port;DATABASE=db;UID=u;PWD=p;…
//        (Microsoft's driver takes SERVER=host,port instead)
//   Integrated Security=SSPI                 -> Trusted_Connection=yes, no UID/PWD
//   Provider=MSDASQL;DSN=name[;UID=..;PWD=..] -> DSN=name[;UID=..;PWD=..]
//
// The SQL Server driver is a setting: CASESYNC_ODBC_DRIVER in the
// environment, "FreeTDS" when unset. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace casesync::db::odbc {

// The driver SQL Server connections go through.
std::string sqlServerDriverSetting();

// Throws db::Error (08001) for a provider that is not reached through ODBC
// and for a malformed string.
std::string odbcConnectionString(std::string_view oleDbConnectionString, std::string_view sqlServerDriver);

// A value as an ODBC connection string carries it: in braces (inner '}'
// doubled) when it holds ';', a brace or outer blanks, so that no value can
// end its pair early and add keywords of its own.
std::string odbcValue(std::string_view value);

// `message` with the value of every PWD= and Password= pair replaced by "***".
std::string maskSecrets(std::string_view message);

}  // namespace casesync::db::odbc
