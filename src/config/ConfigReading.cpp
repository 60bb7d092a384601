/*
 * Answers lookups from one parsed copy of the configuration file, which all copies of a reading
 * share. Raw reads give the stored GBK bytes and turn a UTF-8 default into GBK. Text reads turn
 * stored GBK into UTF-8 and return a default unchanged. Number reads parse the raw bytes, and
 * decoded reads unscramble the raw bytes before converting them. A default-constructed reading has
 * no document, so every lookup gives its default.
 */
#include "config/ConfigReading.h"

#include <charconv>

#include "config/ConfigError.h"
#include "config/ConfigValueDecoder.h"
#include "config/ProfileDocument.h"
#include "text/Gbk.h"

namespace casesync::config {
namespace {

// from_chars accepts '-' but not '+', so one leading '+' is dropped first. The whole text must be
// used, so "12abc", "+", "" and values outside int range give nothing. For example, "+42" gives 42
// and "-7" gives -7.
std::optional<int> parseWholeNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A default that is not a whole number counts as 0.
int defaultNumber(const Setting& setting) { return parseWholeNumber(setting.defaultValue).value_or(0); }

}  // namespace

ConfigReading::ConfigReading() = default;

ConfigReading::ConfigReading(std::string bytes, std::filesystem::path path)
    : document_(std::make_shared<const ProfileDocument>(std::move(bytes))), path_(std::move(path)) {}

std::string ConfigReading::readRaw(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
  // document_ is null only in the reading of a missing file.
  if (document_) {
    if (auto value = document_->find(section, key)) return std::move(*value);
  }
  return text::utf8ToGbk(defaultValue, text::OnInvalid::Replace);
}

std::string ConfigReading::readRaw(const Setting& setting) const {
  return readRaw(setting.section, setting.key, setting.defaultValue);
}

std::string ConfigReading::ReadConfigString(std::string_view section, std::string_view key,
                                            std::string_view defaultValue) const {
  if (document_) {
    if (auto value = document_->find(section, key)) return text::gbkToUtf8(*value, text::OnInvalid::Replace);
  }
  // Unlike readRaw, the default is returned as given, in UTF-8, without conversion.
  return std::string(defaultValue);
}

std::string ConfigReading::ReadConfigString(const Setting& setting) const {
  return ReadConfigString(setting.section, setting.key, setting.defaultValue);
}

int ConfigReading::readInt(const Setting& setting) const {
  return parseWholeNumber(readRaw(setting)).value_or(defaultNumber(setting));
}

int ConfigReading::readNumber(const Setting& setting, int minimum) const {
  // A missing key gives the default's GBK bytes, which are parsed like a stored value, so a
  // default that is not a number raises here too.
  const std::string raw = readRaw(setting);
  const auto value = parseWholeNumber(raw);
  if (value && *value >= minimum) return *value;
  // For example, with minimum 1 and a stored "0", the value 0 parses, so the message says "is
  // below 1" and quotes "0".
  std::string problem = value ? "is below " + std::to_string(minimum) : std::string("is not a whole number");
  throw ConfigError("[" + std::string(setting.section) + "] " + std::string(setting.key) + " in " +
                    path_.string() + " " + problem + ": \"" + text::gbkToUtf8(raw, text::OnInvalid::Replace) + "\"");
}

std::string ConfigReading::readDecoded(const Setting& setting) const {
  // Unscrambling works on the GBK bytes, so it must come before the UTF-8 conversion. The
  // plain-or-scrambled decision is taken from this same reading.
  return text::gbkToUtf8(DecodeConfigValue(*this, readRaw(setting)), text::OnInvalid::Replace);
}

}  // namespace casesync::config
