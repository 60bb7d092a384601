/*
 * Wraps one iconv descriptor and drives it through a fixed stack buffer, appending each filled
 * chunk to the output until iconv finishes the input or stops at a byte it cannot convert.
 */
#include "text/IconvConverter.h"

#include <cerrno>
#include <stdexcept>

namespace casesync::text {

IconvConverter::IconvConverter(const char* toCode, const char* fromCode) : cd_(iconv_open(toCode, fromCode)) {
  if (cd_ == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("iconv cannot convert from ") + fromCode + " to " + toCode);
}

IconvConverter::~IconvConverter() { iconv_close(cd_); }

IconvConverter::Result IconvConverter::convert(std::string_view input, std::string& out, std::size_t& consumed) {
  // Reset the shift state: every call converts a text of its own.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(input.data());  // iconv's signature predates const
  std::size_t inLeft = input.size();
  char buffer[4096];
  for (;;) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // iconv advances in and lowers inLeft as it goes, so consumed is derived from what remains;
    // errno is saved at once because the append below may change it.
    std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
    int error = errno;
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    consumed = input.size() - inLeft;
    if (rc != static_cast<std::size_t>(-1)) return Result::Done;
    // E2BIG only means the buffer filled; it was flushed above, so the loop resumes where iconv
    // stopped. EINVAL is a sequence cut off by the end of the input.
    if (error == E2BIG) continue;
    return error == EINVAL ? Result::Incomplete : Result::Invalid;
  }
}

}  // namespace casesync::text
