/*
 * Decides from the raw [KvUp] Data Source whether values are stored plain, then either passes a
 * raw value through or unscrambles it.
 */
#include "config/ConfigValueDecoder.h"

#include <algorithm>

#include "config/ConfigReading.h"
#include "config/Scramble.h"

namespace casesync::config {

bool isPlainConfiguration(std::string_view rawDataSource) {
  const auto dots = std::count(rawDataSource.begin(), rawDataSource.end(), '.');
  const std::size_t lastDot = rawDataSource.rfind('.');
  const std::string_view tail = lastDot == std::string_view::npos ? rawDataSource : rawDataSource.substr(lastDot + 1);
  return dots == 3 && !tail.empty() && tail.front() >= '0' && tail.front() <= '9';
}

std::string DecodeConfigValue(const ConfigReading& reading, std::string_view rawValue) {
  if (isPlainConfiguration(reading.readRaw(setting::KvUpDataSourceForDecision))) return std::string(rawValue);
  return ScrambleText(rawValue, ScrambleMode::Unscramble);
}

}  // namespace casesync::config
