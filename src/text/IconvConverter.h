// IconvConverter: owns one iconv conversion descriptor (iconv_t) and converts
// whole texts with it. Used by the GBK helpers; not part of their interface.
//
// Non-copyable; the descriptor is closed with the owner and closing never
// throws. A descriptor keeps shift state, so one converter serves one thread
// at a time.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace casesync::text {

class IconvConverter {
 public:
  // Throws std::runtime_error when the C library lacks the pair.
  IconvConverter(const char* toCode, const char* fromCode);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  enum class Result { Done, Invalid, Incomplete };

  // Converts as much of `input` as it can, appending to `out`. On Invalid or
  // Incomplete, `consumed` is the offset of the byte that stopped it; the
  // caller decides whether to replace and carry on.
  Result convert(std::string_view input, std::string& out, std::size_t& consumed);

 private:
  iconv_t cd_;
};

}  // namespace casesync::text
