// ConfigReading: one opening of the configuration file. The file is read and
// parsed when the reading is made and never looked at again, so the values
// of one reading agree with each other; take a new reading (ConfigFile::open)
// to see later changes. Nothing is cached beyond the reading's own life.
//
// Profile rules: section and key names are matched without regard to letter
// case; the first occurrence of a key counts; blanks around a value and one
// pair of enclosing quotes (" or ') are dropped; a missing section or key
// gives the default, an empty value gives empty text. Lines beginning with
// ';' or '#' are comments. A section line without its closing bracket starts
// a section no name can reach, so its keys read as defaults. Parsing stops at
// a NUL byte.
//
// Values are stored in GBK. readRaw gives the bytes as stored, which is what
// scrambled values must be unscrambled from; the other reads give UTF-8,
// with bytes that are not valid GBK shown as U+FFFD (as the Windows
// conversions show them), so a damaged value reads damaged but never stops a
// reader.
//
// Immutable after construction and cheap to copy (the parsed file is shared);
// any thread may read it.
#pragma once

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "config/Settings.h"

namespace casesync::config {

class ProfileDocument;

class ConfigReading {
 public:
  // A reading of a file that does not exist: every value is its default.
  ConfigReading();
  // Parses `bytes`, the content of the file at `path`.
  ConfigReading(std::string bytes, std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // The value as stored (GBK bytes); a default (UTF-8) is given as GBK.
  std::string readRaw(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  std::string readRaw(const Setting& setting) const;

  // The value as UTF-8 text.
  std::string ReadConfigString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  std::string ReadConfigString(const Setting& setting) const;

  // A whole decimal number, sign allowed. Anything else (letters, "12abc",
  // out of range, empty) gives the setting's default as a number; this is the
  // notice flag's rule.
  int readInt(const Setting& setting) const;
  // The same, but a present value that is not a number, or is below
  // `minimum`, raises ConfigError naming the key: for batch sizes and ports,
  // where guessing would hide a broken installation (a batch size of 0 would
  // end an upload at once as if every case had been sent). A missing key
  // still gives the default.
  int readNumber(const Setting& setting, int minimum = std::numeric_limits<int>::min()) const;

  // A value that may be stored scrambled: the raw bytes go through
  // DecodeConfigValue (decided by this reading's [KvUp] "Data Source") and
  // only then become UTF-8.
  std::string readDecoded(const Setting& setting) const;


 private:
  std::shared_ptr<const ProfileDocument> document_;
  std::filesystem::path path_;
};

}  // namespace casesync::config
