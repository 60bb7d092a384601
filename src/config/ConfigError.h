// ConfigError: the configuration file exists but cannot be used as asked
// (unreadable, too large, a write that failed, a number that is not one).
// A missing file, section or key is not an error: it reads as the default.
#pragma once

#include <stdexcept>
#include <string>

namespace casesync::config {

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace casesync::config
