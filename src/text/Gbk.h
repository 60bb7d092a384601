// GBK <-> UTF-8 conversion and GBK byte measures.
//
// The program works in UTF-8; the configuration file, the log files and every
// width or character position that the users and the host count are GBK
// bytes ("a Chinese character counts two"). These helpers are the one place
// where the two meet. Pure functions: any thread may call them.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace casesync::text {

// Raised by the strict conversions. offset is the position of the first byte
// that could not be converted, in the input.
class EncodingError : public std::runtime_error {
 public:
  EncodingError(const std::string& message, std::size_t offset)
      : std::runtime_error(message), offset_(offset) {}
  std::size_t offset() const noexcept { return offset_; }

 private:
  std::size_t offset_;
};

enum class OnInvalid {
  Throw,    // EncodingError at the first byte that does not convert
  Replace,  // GBK -> UTF-8: U+FFFD per bad byte; UTF-8 -> GBK: '?' per character
            // GBK has no place for (what the Windows conversions do by default)
};

std::string gbkToUtf8(std::string_view gbk, OnInvalid onInvalid = OnInvalid::Throw);
std::string utf8ToGbk(std::string_view utf8, OnInvalid onInvalid = OnInvalid::Throw);

// Length of the UTF-8 text once written in GBK: ASCII counts one, a Chinese
// character two; a character GBK lacks counts one (it is written as '?').
std::size_t gbkLength(std::string_view utf8);

// Characters `first` (1-based) to first + count - 1 of the text, counted in
// GBK bytes, returned in UTF-8. Past the end is simply shorter, as a byte
// copy would be. A double-byte character cut by either edge of the range
// becomes U+FFFD rather than half a character.
std::string gbkMid(std::string_view utf8, std::size_t first, std::size_t count);

// text followed by as many copies of fill as reach `width` GBK bytes; a text
// already that wide or wider is returned whole, never cut.
std::string PadRight(std::string_view utf8, std::string_view fill, std::size_t width);

}  // namespace casesync::text
