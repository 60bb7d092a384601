// Every section, key and default of the configuration file "INI/KVINI.ini",
// and the registry value the link-up reads. Readers name a setting from here
// (config::setting::MaxCount) instead of spelling section, key and default
// themselves, so a default is written once.
//
// Constants only; any thread.
#pragma once

#include <string_view>

namespace casesync::config {

// One value of the configuration file. Section and key are matched without
// regard to letter case; the default is what a missing section or key reads
// as (an empty value reads as empty text, not as the default).
struct Setting {
  std::string_view section;
  std::string_view key;
  std::string_view defaultValue;
};

// The file below the host program's folder. Installations spell the two names
// in any letter case; ConfigFile finds them whatever the case.
inline constexpr std::string_view ConfigFolderName = "INI";
inline constexpr std::string_view ConfigFileName = "KVINI.ini";

namespace setting {

// [DownUptype] FileType: the line kind, compared upper-cased.
inline constexpr Setting FileType{"DownUptype", "FileType", ""};
inline constexpr std::string_view LineKindTelephone = "TELPHONE";
inline constexpr std::string_view LineKindInternet = "INTERNET";

// [DialUp]
inline constexpr Setting Dial{"DialUp", "Dial", "1"};
inline constexpr Setting DialPhone{"DialUp", "phone", ""};  // plain or scrambled; numbers each ended by ";"
inline constexpr Setting DialUserName{"DialUp", "username", ""};
inline constexpr Setting DialPassword{"DialUp", "password", ""};

// [Internet]
inline constexpr Setting ClientPrgKind{"Internet", "ClientPrgKind", "VPN"};  // compared exactly
inline constexpr Setting ClientPrgAuto{"Internet", "ClientPrgAuto", "0"};
inline constexpr Setting VPNMode{"Internet", "VPNMode", "2"};
inline constexpr Setting ClientPrgName{"Internet", "ClientPrgName", "C:\\Program Files\\APN\\SRC\\APNGW SRC.exe"};
inline constexpr Setting NetLink{"Internet", "NetLink", "1"};
inline constexpr std::string_view ClientKindVpn = "VPN";

// [KvUp]: the database cases are uploaded to. User ID, PassWord, Data Source
// and Port may be stored scrambled (read them with readDecoded).
inline constexpr Setting KvUpProvider{"KvUp", "Provider", ""};
inline constexpr Setting KvUpUserId{"KvUp", "User ID", ""};
inline constexpr Setting KvUpPassWord{"KvUp", "PassWord", ""};
inline constexpr Setting KvUpDataSource{"KvUp", "Data Source", ""};
inline constexpr Setting KvUpInitialCatalog{"KvUp", "Initial Catalog", ""};
inline constexpr Setting KvUpPort{"KvUp", "Port", ""};
// The same value read for the plain-or-scrambled decision, which has its own
// default: a missing address counts as a plain configuration.
inline constexpr Setting KvUpDataSourceForDecision{"KvUp", "Data Source", "127.0.0.1"};

// [KvDown]: the database cases are downloaded from (read as stored).
inline constexpr Setting KvDownDataSource{"KvDown", "Data Source", ""};
inline constexpr Setting KvDownInitialCatalog{"KvDown", "Initial Catalog", ""};

// [KvSQLData]: the host's own local database (read as stored).
inline constexpr Setting KvSqlDataDataSource{"KvSQLData", "Data Source", ""};
inline constexpr Setting KvSqlDataInitialCatalog{"KvSQLData", "Initial Catalog", ""};

// [Area]
inline constexpr Setting AreaCode{"Area", "Code", ""};
// An area code starting with these four characters forces application-server mode.
inline constexpr std::string_view AppServerAreaPrefix = "4419";

// [AppServer]
inline constexpr Setting SrvConType{"AppServer", "SrvConType", "0"};
inline constexpr Setting ServerAddr{"AppServer", "ServerAddr", "127.0.0.1"};
inline constexpr Setting ServerName{"AppServer", "ServerName", "prjKvSys.KvSys"};
inline constexpr Setting ServerPort{"AppServer", "ServerPort", "211"};
inline constexpr Setting MaxCount{"AppServer", "MaxCount", "1000"};
inline constexpr Setting DownType{"AppServer", "DownType", "0"};
// Minutes before its last download that a download looks back over again,
// in both connection modes: another unit's run that overlaps ours stamps its
// uploads with the time its own download started, which can lie before ours.
inline constexpr Setting DownLookBack{"AppServer", "DownLookBack", "120"};
// The secret an application server started with a token expects on every
// call; empty sends none. May be stored scrambled (read it with readDecoded).
inline constexpr Setting AppServerToken{"AppServer", "Token", ""};
// "1": speak HTTPS to the application server, verifying its certificate and
// host name against CAFile (a PEM file; relative paths are taken from the
// host program's folder) or, when that is empty, the system's trust store.
inline constexpr Setting AppServerUseTls{"AppServer", "UseTLS", "0"};
inline constexpr Setting AppServerCaFile{"AppServer", "CAFile", ""};

// [Setting]: the one-time notice. The only keys the program writes.
inline constexpr Setting AutoRun{"Setting", "AutoRun", "0"};
inline constexpr Setting AutoRunInfo{"Setting", "AutoRunInfo", ""};

// Settings of this program that the Windows installation did not have.
//
// The hex cipher's key used to be built into the program; it is a setting so
// that an installation can change it. The default keeps stored stamps as the
// host expects them.
inline constexpr Setting HexCipherKey{"Security", "HexCipherKey", "Quillfen"};
// Where the registry stand-in lives; relative paths are taken from the host
// program's folder.
inline constexpr Setting RegistryFile{"Platform", "RegistryFile", "INI/registry.ini"};
// The phone book of the remote-access simulator (entries, and how each
// number answers); relative paths are taken from the host program's folder.
inline constexpr Setting PhoneBookFile{"Platform", "PhoneBookFile", "INI/phonebook.ini"};

}  // namespace setting

// Keys of a server-kind section ([KvUp], [KvDown], or a section named after an
// Rqbz server key), as the host-services stand-in reads them to build a
// connection string.
namespace serverkey {
inline constexpr std::string_view ConnectionString = "ConnectionString";
inline constexpr std::string_view Provider = "Provider";
inline constexpr std::string_view UserId = "User ID";
inline constexpr std::string_view PassWord = "PassWord";
inline constexpr std::string_view DataSource = "Data Source";
inline constexpr std::string_view InitialCatalog = "Initial Catalog";
inline constexpr std::string_view Port = "Port";
}  // namespace serverkey

// A registry value: root key, key path below it, value name.
struct RegistryValueName {
  std::string_view root;
  std::string_view keyPath;
  std::string_view valueName;
};

// Installation folder of the VPN client; missing key or value = empty folder.
inline constexpr RegistryValueName VpnInstallationDir{
    "HKEY_LOCAL_MACHINE", "\\SOFTWARE\\CheckPoint\\SDs\\5.0", "InstallationDir"};

}  // namespace casesync::config
