// A throw-away host program folder for configuration tests, with helpers to
// put files into it and read them back byte for byte.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TempDir.h"

class HostDir {
 public:
  const std::filesystem::path& path() const { return dir_.path(); }

  // Writes `bytes` to the relative path, creating folders.
  std::filesystem::path write(const std::filesystem::path& relative, const std::string& bytes) const {
    const auto full = path() / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

  std::string read(const std::filesystem::path& relative) const {
    std::ifstream in(path() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  casesync::testsupport::TempDir dir_{"host"};
};
