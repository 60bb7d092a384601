/*
 * Keeps unit tokens only as SHA-256 hex and maps a presented token to its Caller: readUnitsFile
 * checks each line and builds the UnitCredential list that Credentials then holds, and identify
 * hashes the presented token and compares that hash with each stored digest. newToken and
 * unitsFileLine give an operator a token and the file line that readUnitsFile will accept for it,
 * and isUnitCode tells whether a unit code can stand in that line.
 */
#include "Credentials.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "TokenCheck.h"

namespace casesync::appserver {

namespace {

constexpr std::string_view kHashPrefix = "sha256:";

// Writes each byte as two lower-case digits, high nibble first, so 0xA7 becomes "a7" and n bytes
// give 2n characters.
std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0f];
  }
  return out;
}

// Accepts only lower-case digits, the same form hex() writes, so a digest copied in upper case is
// refused when the file is read.
bool isHex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

Credentials::Credentials(std::string sharedToken, std::vector<UnitCredential> units)
    : sharedToken_(std::move(sharedToken)), units_(std::move(units)) {}

std::optional<Caller> Credentials::identify(std::string_view presented) const {
  if (!required()) return Caller{};
  if (presented.empty()) return std::nullopt;
  // The shared token is compared as given; unit tokens are compared only by their hash, which
  // needs no stored token.
  if (!sharedToken_.empty() && tokensEqual(presented, sharedToken_)) return Caller{};
  const std::string hash = sha256Hex(presented);
  std::optional<Caller> found;
  // The loop runs over every unit without stopping at a match; since readUnitsFile refuses a
  // repeated digest, at most one unit can match.
  for (const auto& u : units_)
    if (tokensEqual(hash, u.sha256Hex)) found = Caller{u.unit};
  return found;
}

std::vector<UnitCredential> readUnitsFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the units file " + file.string());
  std::vector<UnitCredential> units;
  std::string line;
  // A line's number counts blank and comment-only lines too, so error messages name the line as an
  // editor shows it.
  for (int number = 1; std::getline(in, line); ++number) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string unit, credential, extra;
    // A line left empty after the '#' part is cut away is skipped.
    if (!(words >> unit)) continue;
    const std::string where = file.string() + " line " + std::to_string(number);
    if (!(words >> credential) || (words >> extra))
      throw std::runtime_error(where + ": expected \"UNITCODE sha256:HEX\"");
    std::string_view digest = credential;
    if (digest.substr(0, kHashPrefix.size()) != kHashPrefix || !isHex64(digest.substr(kHashPrefix.size())))
      throw std::runtime_error(where + ": the credential must be sha256: and 64 lower-case hex digits");
    digest.remove_prefix(kHashPrefix.size());
    // The same unit may appear on several lines with different tokens, but one digest given to two
    // lines is refused.
    for (const auto& u : units)
      if (u.sha256Hex == digest) throw std::runtime_error(where + ": this token is already given to unit " + u.unit);
    units.push_back({unit, std::string(digest)});
  }
  // An empty list would make required() false for units, so a file with no unit is an error.
  if (units.empty()) throw std::runtime_error("the units file " + file.string() + " names no unit");
  return units;
}

// SHA-256 yields 32 bytes, so the result has the 64 digits isHex64 expects.
std::string sha256Hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
  return hex(digest.data(), size);
}

// 32 random bytes give a 64-character hex token.
std::string newToken() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("the system gave no random bytes for a token");
  return hex(bytes.data(), bytes.size());
}

std::string unitsFileLine(std::string_view unit, std::string_view token) {
  return std::string(unit) + " " + std::string(kHashPrefix) + sha256Hex(token);
}

// The checks follow readUnitsFile, which splits words on blanks and cuts a line at '#'.
bool isUnitCode(std::string_view unit) {
  if (unit.empty()) return false;
  for (char c : unit)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#') return false;
  return true;
}

}  // namespace casesync::appserver
