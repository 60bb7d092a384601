#include "platform/Registry.h"

#include "config/ConfigError.h"
#include "config/ConfigFile.h"
#include "config/ProfileDocument.h"

namespace casesync::platform {
namespace {

constexpr std::size_t kMaxFileBytes = 1024 * 1024;

}  // namespace

Registry Registry::configured(const config::ConfigFile& configFile) {
  const std::filesystem::path file = configFile.ReadConfigString(config::setting::RegistryFile);
  if (file.empty() || file.is_absolute()) return Registry(file);
  return Registry(configFile.hostDir() / file);
}

std::string Registry::readString(const config::RegistryValueName& value) const {
  if (file_.empty()) return {};
  std::string_view keyPath = value.keyPath;
  while (!keyPath.empty() && keyPath.front() == '\\') keyPath.remove_prefix(1);
  const std::string section = std::string(value.root) + "\\" + std::string(keyPath);
  try {
    auto bytes = config::readFileIfExists(file_.string(), kMaxFileBytes);
    if (!bytes) return {};
    return config::ProfileDocument(std::move(*bytes)).find(section, value.valueName).value_or(std::string());
  } catch (const config::ConfigError&) {
    // A key that cannot be opened reads like a missing one: the caller then
    // looks for the client program and reports that it is not there.
    return {};
  }
}

}  // namespace casesync::platform
