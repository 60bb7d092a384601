#include "net/CheckServerAddresses.h"

#include "text/AsciiCase.h"

namespace casesync::net {

namespace {

using text::toUpperAscii;

// The list is searched as plain text, so an address that is the tail of an
// entry also counts as local, and an empty address (only "; ") always does.
bool isLocal(const std::string& list, const std::string& address) {
  return list.find(address + "; ") != std::string::npos;
}

}  // namespace

std::string localAddressList(std::string_view computerName, std::string_view ipAddress) {
  return "127.0.0.1; " + toUpperAscii(computerName) + "; " + toUpperAscii(ipAddress) + "; ";
}

bool CheckServerAddresses(const config::ConfigFile& configFile, host::Dialogs& dialogs, const LocalIdentity& identity) {
  namespace s = config::setting;
  // Read as stored: a scrambled address is compared scrambled.
  const config::ConfigReading settings = configFile.open();
  const auto read = [&](const config::Setting& setting) { return toUpperAscii(settings.ReadConfigString(setting)); };
  const std::string localAddress = read(s::KvSqlDataDataSource);
  const std::string uploadAddress = read(s::KvUpDataSource);
  const std::string downloadAddress = read(s::KvDownDataSource);
  const std::string localCatalog = read(s::KvSqlDataInitialCatalog);
  const std::string uploadCatalog = read(s::KvUpInitialCatalog);
  const std::string downloadCatalog = read(s::KvDownInitialCatalog);

  if (localCatalog != uploadCatalog && localCatalog != downloadCatalog) return true;

  const std::string list = localAddressList(identity.computerName(), identity.ipAddress());
  const bool localIsHere = isLocal(list, localAddress);
  const bool uploadIsLocal = localCatalog == uploadCatalog && localIsHere && isLocal(list, uploadAddress);
  const bool downloadIsLocal = localCatalog == downloadCatalog && localIsHere && isLocal(list, downloadAddress);
  if (uploadIsLocal || downloadIsLocal) {
    dialogs.showMessage(kAddressWarning, "警告", host::MessageIcon::Error);
    return false;
  }
  return true;
}

}  // namespace casesync::net
