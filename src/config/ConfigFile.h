// ConfigFile: the configuration file "INI/KVINI.ini" below the host program's
// folder, found whatever the letter case of folder and file name.
//
// Holds only the host folder; every read opens the file afresh, reads and
// closes it, so a change to the file shows at the next read. For several
// values of one step take one reading with open() and read them from it.
// The program writes two keys only (the notice); a write changes that key's
// line (or adds it) and leaves every other byte of the file as it was.
//
// Immutable and cheap to copy; any thread may read. Writes are not locked
// against other writers of the file (the host does not write it while the
// program runs).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/ConfigReading.h"
#include "config/Settings.h"

namespace casesync::config {

class ConfigFile {
 public:
  // hostDir: the folder of the host program's executable.
  static ConfigFile inHostDir(std::filesystem::path hostDir);

  const std::filesystem::path& hostDir() const { return hostDir_; }

  // The file as it exists now. When several spellings exist ("INI" and
  // "ini"), the exact spelling wins, then the first in name order.
  std::optional<std::filesystem::path> find() const;
  bool exists() const { return find().has_value(); }

  // Reads the file now. A missing file gives a reading of defaults; a file
  // that exists but cannot be read (or is over 64 MiB) raises ConfigError.
  ConfigReading open() const;

  // One value, one opening each.
  std::string ReadConfigString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  std::string ReadConfigString(const Setting& setting) const;
  int readInt(const Setting& setting) const;
  std::string readDecoded(const Setting& setting) const;

  // Profile write of one key: replaces the value of the key's first line in
  // the section, adds the key to the section, or adds the section at the end
  // of the file; creates the file (CR LF lines) when it is missing. The value
  // is written in GBK and must be one line. The file is
  // replaced atomically, so a crash leaves the old or the new file.
  // Raises ConfigError when the file cannot be written.
  void writeString(std::string_view section, std::string_view key, std::string_view value) const;

  // The two notice writes in one replacement: AutoRun = 0, AutoRunInfo empty.
  void resetNotice() const;

 private:
  explicit ConfigFile(std::filesystem::path hostDir) : hostDir_(std::move(hostDir)) {}
  std::filesystem::path pathForWriting() const;

  std::filesystem::path hostDir_;
};

}  // namespace casesync::config
