/*
 * Checks Registry, which reads string values from an INI file whose section names are key paths
 * and whose keys are value names. The key path and the name match without regard to case. A
 * missing key, a missing name, a missing file or a folder in place of the file each give an empty
 * string.
 */
#include <gtest/gtest.h>

#include "config/ConfigFile.h"
#include "config/HostDir.h"
#include "platform/Registry.h"

using casesync::config::ConfigFile;
using casesync::config::RegistryValueName;
using casesync::config::VpnInstallationDir;
using casesync::platform::Registry;

TEST(Registry, ReadsValuesByKeyPathAndNameWithoutRegardToCase) {
  HostDir host;
  // The first section's lower-cased path must still match VpnInstallationDir, and the second
  // section checks that only the exact key path is used.
  host.write("INI/registry.ini",
             "[hkey_local_machine\\software\\checkpoint\\sds\\5.0]\ninstallationdir=/opt/vpn client\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\nInstallationDir=/elsewhere\n");
  const Registry registry = Registry::configured(ConfigFile::inHostDir(host.path()));
  EXPECT_EQ(registry.file(), host.path() / "INI/registry.ini");
  EXPECT_EQ(registry.readString(VpnInstallationDir), "/opt/vpn client");
  EXPECT_EQ(registry.readString(RegistryValueName{"HKEY_LOCAL_MACHINE", "\\SOFTWARE\\Missing", "InstallationDir"}), "");
  EXPECT_EQ(registry.readString(RegistryValueName{"HKEY_LOCAL_MACHINE", "\\SOFTWARE\\Other", "Missing"}), "");
}

TEST(Registry, MissingFileOrUnreadableKeyGivesAnEmptyFolder) {
  HostDir host;
  // RegistryFile points at a file that does not exist.
  host.write("INI/KVINI.ini", "[Platform]\nRegistryFile=" + (host.path() / "nowhere.ini").string() + "\n");
  EXPECT_EQ(Registry::configured(ConfigFile::inHostDir(host.path())).readString(VpnInstallationDir), "");
  // A folder in place of the file must also read as empty instead of failing.
  std::filesystem::create_directories(host.path() / "dir.ini");
  EXPECT_EQ(Registry(host.path() / "dir.ini").readString(VpnInstallationDir), "");
}
