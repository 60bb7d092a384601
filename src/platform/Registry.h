// Registry: the stand-in for the Windows registry reads. Linux has no
// registry, so the values live in a small profile file (UTF-8): the root and
// key path form the section ("HKEY_LOCAL_MACHINE\SOFTWARE\…", matched without
// regard to case, as the registry matches), the value name is the key.
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\CheckPoint\SDs\5.0]
//   InstallationDir=/opt/vpn
//
// Keys are opened read-only and never created: a missing file, key or value
// reads as empty text. The file is read afresh on every call.
// Immutable; any thread.
#pragma once

#include <filesystem>
#include <string>

#include "config/Settings.h"

namespace casesync::config {
class ConfigFile;
}

namespace casesync::platform {

class Registry {
 public:
  explicit Registry(std::filesystem::path file) : file_(std::move(file)) {}

  // The stand-in the configuration names ([Platform] RegistryFile, relative
  // to the host program's folder).
  static Registry configured(const config::ConfigFile& configFile);

  const std::filesystem::path& file() const { return file_; }

  std::string readString(const config::RegistryValueName& value) const;

 private:
  std::filesystem::path file_;
};

}  // namespace casesync::platform
