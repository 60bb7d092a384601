// ProfileDocument: a parsed profile (INI) text, for lookups by section and
// key with the Windows profile rules (see ConfigReading). Internal to the
// configuration reader and the registry stand-in.
//
// Values are the bytes as stored. Immutable after parsing; any thread may
// read it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace casesync::config {

class ProfileDocument {
 public:
  explicit ProfileDocument(std::string bytes);
  ~ProfileDocument();
  ProfileDocument(const ProfileDocument&) = delete;
  ProfileDocument& operator=(const ProfileDocument&) = delete;

  // The first value of the key in the section, blanks and one pair of
  // enclosing quotes removed; nothing when section or key is missing.
  std::optional<std::string> find(std::string_view section, std::string_view key) const;

 private:
  struct Parsed;
  std::unique_ptr<Parsed> parsed_;
};

// The whole file, or nothing when it does not exist. ConfigError when it
// exists but cannot be read or is larger than maxBytes.
std::optional<std::string> readFileIfExists(const std::string& path, std::size_t maxBytes);

}  // namespace casesync::config
