// A host folder's configuration for tests that run the casesync program or
// the window on a folder of their own: INI/KVINI.ini with the given text
// (written as bytes, so "\r\n" line ends stay as the host writes them) and
// the txt/ folder where a run keeps its logs.
#pragma once

#include <filesystem>
#include <string_view>

namespace casesync::testsupport {

void writeHostConfig(const std::filesystem::path& hostDir, std::string_view kvIni);

}  // namespace casesync::testsupport
