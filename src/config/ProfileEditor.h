// Profile writes on the text of a profile file, the way the Windows profile
// API makes them: the key's line is changed in place, or the key is added to
// its section, or the section is added at the end; every other byte stays.
// SimpleIni cannot do this (it writes the whole file in its own layout), so
// the editor finds lines with the same rules the reader's parser uses: the
// first matching key in the first matching section counts, a section line
// without ']' names no section, parsing ends at a NUL byte.
//
// Internal to ConfigFile. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace casesync::config {

// Returns `content` with section/key set to `value` (bytes as stored).
// Section and key must be plain names, value one line; ConfigError otherwise.
std::string setProfileValue(std::string_view content, std::string_view section, std::string_view key,
                            std::string_view value);

}  // namespace casesync::config
