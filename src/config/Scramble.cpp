#include "config/Scramble.h"

#include <array>

namespace casesync::config {
namespace {

constexpr int kFirstKey = 33;   // '!'
constexpr int kLastKey = 110;   // 'n'
constexpr int kDigits = 3;      // trailing random digits
constexpr int kMaxDigits = 998; // "999" is never drawn

unsigned char bodyByte(unsigned char b, std::size_t position, unsigned char key) {
  return static_cast<unsigned char>(b ^ (position & 0xFF) ^ key);
}

// Every body byte must stay above 0x20: a blank or a control character would
// be lost or mangled when the value is stored as a profile line.
bool keyIsUsable(std::string_view plain, unsigned char key) {
  for (std::size_t i = 1; i <= plain.size(); ++i)
    if (bodyByte(static_cast<unsigned char>(plain[i - 1]), i, key) <= 0x20) return false;
  return true;
}

std::string scramble(std::string_view plain, std::mt19937& random) {
  // The stored values were made by drawing R from 0-110 and taking K = R, or
  // R + 33 for R of 32 or less, until the body came out usable: keys 33-65
  // twice as likely as 66-110. Weighting the usable keys the same way gives
  // that distribution in one draw, and shows at once when no key will do.
  std::array<double, kLastKey - kFirstKey + 1> weights{};
  bool anyUsable = false;
  for (int key = kFirstKey; key <= kLastKey; ++key) {
    if (!keyIsUsable(plain, static_cast<unsigned char>(key))) continue;
    weights[key - kFirstKey] = key <= kFirstKey + 32 ? 2.0 : 1.0;  // R 0-32 lands on 33-65 too
    anyUsable = true;
  }
  if (!anyUsable)
    throw ScrambleError(
        "no key byte gives this value a body without blanks or control characters; store it plain");

  std::discrete_distribution<int> pickKey(weights.begin(), weights.end());
  const auto key = static_cast<unsigned char>(kFirstKey + pickKey(random));
  std::string stored(1, static_cast<char>(key));
  for (std::size_t i = 1; i <= plain.size(); ++i)
    stored += static_cast<char>(bodyByte(static_cast<unsigned char>(plain[i - 1]), i, key));
  std::uniform_int_distribution<int> pickDigits(0, kMaxDigits);
  stored += PadLeftZero(std::to_string(pickDigits(random)), kDigits);
  return stored;
}

std::string unscramble(std::string_view stored) {
  if (stored.size() <= 1 + kDigits) return {};
  const auto key = static_cast<unsigned char>(stored.front());
  const std::string_view body = stored.substr(1, stored.size() - 1 - kDigits);
  std::string plain;
  plain.reserve(body.size());
  for (std::size_t i = 1; i <= body.size(); ++i)
    plain += static_cast<char>(bodyByte(static_cast<unsigned char>(body[i - 1]), i, key));
  return plain;
}

}  // namespace

std::string PadLeftZero(std::string_view text, int width) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  if (text.size() < w) return std::string(w - text.size(), '0').append(text);
  return std::string(text.substr(0, w));
}

std::string ScrambleText(std::string_view bytes, ScrambleMode mode, std::mt19937& random) {
  return mode == ScrambleMode::Scramble ? scramble(bytes, random) : unscramble(bytes);
}

std::string ScrambleText(std::string_view bytes, ScrambleMode mode) {
  if (mode == ScrambleMode::Unscramble) return unscramble(bytes);
  std::mt19937 random(std::random_device{}());
  return scramble(bytes, random);
}

}  // namespace casesync::config
