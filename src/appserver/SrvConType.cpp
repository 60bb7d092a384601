/*
 * Decides the connection type from one reading of the configuration file, where the area code
 * overrides the stored SrvConType.
 */
#include "appserver/SrvConType.h"

namespace casesync::appserver {

std::string GetSrvConType(const config::ConfigFile& configFile) {
  const config::ConfigReading settings = configFile.open();
  const std::string area = settings.ReadConfigString(config::setting::AreaCode);
  if (area.starts_with(config::setting::AppServerAreaPrefix)) return "1";
  return settings.ReadConfigString(config::setting::SrvConType);
}

}  // namespace casesync::appserver
