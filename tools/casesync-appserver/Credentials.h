// Credentials: who may call casesync-appserver, and as whom.
//
// A unit's token is known to the server only by its SHA-256 (the units
// file, one "UNITCODE sha256:HEX" per line, '#' starting a comment), so the
// file reveals no token. The one shared token of --token means county-wide
// rights, as it always did; a server with neither admits every call with
// county-wide rights (allowed on the loopback address only, unless the
// operator says otherwise). Tokens are compared in constant time.
//
// Immutable once built; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace casesync::appserver {

// The party behind a call. An empty unit means county-wide rights.
struct Caller {
  std::string unit;
  bool countyWide() const { return unit.empty(); }
  // For log lines: the unit code, or "county".
  std::string name() const { return unit.empty() ? std::string("county") : unit; }
};

struct UnitCredential {
  std::string unit;
  std::string sha256Hex;  // 64 lower-case hex digits
};

class Credentials {
 public:
  Credentials() = default;
  Credentials(std::string sharedToken, std::vector<UnitCredential> units);

  // True when a call must carry a token.
  bool required() const { return !sharedToken_.empty() || !units_.empty(); }
  // The caller a presented token stands for; nothing for a wrong or missing
  // token when one is required.
  std::optional<Caller> identify(std::string_view presented) const;

 private:
  std::string sharedToken_;
  std::vector<UnitCredential> units_;
};

// Reads a units file. Throws std::runtime_error naming the line at fault.
std::vector<UnitCredential> readUnitsFile(const std::filesystem::path& file);

// Lower-case hex of the SHA-256 of `text`.
std::string sha256Hex(std::string_view text);

// A fresh token: 32 bytes from the system's secure random source, as hex.
// Throws std::runtime_error when no random bytes can be had.
std::string newToken();

// The line of the units file for `unit` and `token`.
std::string unitsFileLine(std::string_view unit, std::string_view token);

// Whether `unit` can stand in a units file (non-empty, no blank, no '#').
bool isUnitCode(std::string_view unit);

}  // namespace casesync::appserver
