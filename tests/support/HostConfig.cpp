/*
 * Creates hostDir with its INI and txt folders, along with any missing parents, and writes kvIni
 * as KVINI.ini, replacing a file already there.
 */
#include "support/HostConfig.h"

#include <fstream>

namespace casesync::testsupport {

void writeHostConfig(const std::filesystem::path& hostDir, std::string_view kvIni) {
  std::filesystem::create_directories(hostDir / "INI");
  std::filesystem::create_directories(hostDir / "txt");
  std::ofstream(hostDir / "INI" / "KVINI.ini", std::ios::binary) << kvIni;
}

}  // namespace casesync::testsupport
