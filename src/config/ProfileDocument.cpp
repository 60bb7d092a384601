#include "config/ProfileDocument.h"

// Only the char interface is used and values stay as the file's bytes, so the
// wide-character converters (and their headers) are left out.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "config/ConfigError.h"

namespace casesync::config {

// SimpleIni does the parsing: case-insensitive sections and keys, ';' and '#'
// comments, CR LF or LF lines. Multi-key mode keeps every occurrence of a key
// in file order so that the first one can win, as it does on Windows.
struct ProfileDocument::Parsed {
  CSimpleIniA ini{/*isUtf8=*/false, /*multiKey=*/true, /*multiLine=*/false};
};

ProfileDocument::ProfileDocument(std::string bytes) : parsed_(std::make_unique<Parsed>()) {
  // LoadData only fails on memory exhaustion; whatever it parsed before
  // that still answers, the rest reads as defaults.
  parsed_->ini.LoadData(bytes.data(), bytes.size());
}

ProfileDocument::~ProfileDocument() = default;

std::optional<std::string> ProfileDocument::find(std::string_view section, std::string_view key) const {
  const std::string sectionName(section), keyName(key);
  const char* value = parsed_->ini.GetValue(sectionName.c_str(), keyName.c_str(), nullptr);
  if (value == nullptr) return std::nullopt;
  std::string_view v(value);
  // Profile reads drop one pair of enclosing quotes, single or double.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

std::optional<std::string> readFileIfExists(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw ConfigError("cannot open " + path + ": " + std::strerror(errno));
  }
  std::string bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > maxBytes)
      throw ConfigError(path + " is larger than " + std::to_string(maxBytes / (1024 * 1024)) +
                        " MiB; it cannot be a configuration file");
  }
  if (in.bad()) throw ConfigError("cannot read " + path + ": " + std::strerror(errno));
  return bytes;
}

}  // namespace casesync::config
