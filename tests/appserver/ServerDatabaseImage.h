// The bytes of a SQLite database as they lie on disk (the file and its
// write-ahead log), as one digest: equal digests before and after a series
// of refused calls show that nothing was written. Header-only; one thread.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Credentials.h"

namespace casesync::testing {

inline std::string databaseImage(const std::filesystem::path& file) {
  std::string bytes;
  for (const auto& part : {file, std::filesystem::path(file.string() + "-wal")}) {
    std::ifstream in(part, std::ios::binary);
    bytes += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes += '\0';
  }
  return appserver::sha256Hex(bytes);
}

}  // namespace casesync::testing
