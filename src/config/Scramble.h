// The scrambled form of sensitive configuration values, and the zero padding
// it uses.
//
// A scrambled value of n plain bytes is n + 4 bytes: a key byte K (33-110),
// the body (plain byte i XOR (i mod 256) XOR K, each above 0x20), and three
// random decimal digits that carry nothing. It only keeps values from being
// read at a glance; it is not encryption.
//
// Everything works on bytes as stored in the (GBK) file; a double-byte
// character is scrambled byte by byte. Pure functions; the random generator
// is the caller's or a fresh one per call. Any thread.
#pragma once

#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace casesync::config {

// text made exactly `width` bytes: zeros in front of a shorter text, a longer
// one cut to its first `width` bytes (12345 -> "123" for width 3).
std::string PadLeftZero(std::string_view text, int width);

enum class ScrambleMode : int {
  Scramble = 0,    // plain value -> stored form
  Unscramble = 1,  // stored form -> plain value; what the program itself uses
};

// Raised by Scramble for a value no key byte can scramble: some mixes of
// digits, upper- and lower-case letters leave every K with a body byte of
// 0x20 or below. The message says so; such a value has to be stored plain.
class ScrambleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Unscramble never fails: a stored value of 4 bytes or fewer gives empty
// text, and K is used whatever its range.
// Scramble picks K among the usable keys with the weights of the original
// draw (33-65 twice as likely as 66-110), so there is no retry loop to bound:
// one draw, or ScrambleError when there is no usable key at all. The digits
// are 000-998.
std::string ScrambleText(std::string_view bytes, ScrambleMode mode);
std::string ScrambleText(std::string_view bytes, ScrambleMode mode, std::mt19937& random);

}  // namespace casesync::config
