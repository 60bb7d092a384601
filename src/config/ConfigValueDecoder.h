// The plain-or-scrambled rule for configuration values.
//
// Whether the installation stores its sensitive values scrambled is read from
// the look of the raw [KvUp] "Data Source": exactly three dots with a digit
// after the last one is a plain dotted address, so the configuration is
// plain; anything else (a host name, four dots, nothing after the last dot)
// means every scrambled-capable value is stored scrambled. The value being
// decoded is never looked at for the decision.
//
// Bytes in, bytes out (the file's encoding): unscrambling must happen before
// any conversion to UTF-8. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace casesync::config {

class ConfigReading;

bool isPlainConfiguration(std::string_view rawDataSource);

// rawValue unchanged for a plain configuration, else unscrambled; the
// decision is taken from `reading`'s [KvUp] "Data Source" (default
// "127.0.0.1").
std::string DecodeConfigValue(const ConfigReading& reading, std::string_view rawValue);

}  // namespace casesync::config
