#include "db/odbc/WideText.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include "db/Error.h"

namespace casesync::db::odbc {

namespace {

static_assert(sizeof(SQLWCHAR) == 2, "unixODBC is expected to use 16-bit SQLWCHAR (UTF-16)");

// SQLWCHAR units are in the machine's byte order.
constexpr const char* kWideCharset = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

[[noreturn]] void throwInvalidText(const char* what) {
  std::string message = std::string("text is not valid ") + what;
  throw Error(message, {ErrorRecord{"22021", message, 0}});
}

// Runs one whole conversion; `out` grows as needed. Returns false on an
// invalid or incomplete input sequence.
bool convert(iconv_t cd, const char* in, std::size_t inBytes, std::string& out) {
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state left by an earlier failure
  out.resize(inBytes * 2 + 16);
  char* src = const_cast<char*>(in);  // iconv's interface is not const-correct
  std::size_t srcLeft = inBytes;
  std::size_t written = 0;
  while (srcLeft > 0) {
    char* dst = out.data() + written;
    std::size_t dstLeft = out.size() - written;
    std::size_t rc = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    written = out.size() - dstLeft;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno != E2BIG) return false;
    out.resize(out.size() * 2);
  }
  out.resize(written);
  return true;
}

}  // namespace

IconvHandle::IconvHandle(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) {
    std::string message = std::string("cannot convert text from ") + from + " to " + to;
    throw Error(message, {ErrorRecord{"HY000", message, 0}});
  }
}

IconvHandle::~IconvHandle() { ::iconv_close(cd_); }

WideText::WideText() : toWide_(kWideCharset, "UTF-8"), fromWide_("UTF-8", kWideCharset) {}

std::vector<SQLWCHAR> WideText::encode(std::string_view utf8) {
  std::string bytes;
  if (!convert(toWide_.get(), utf8.data(), utf8.size(), bytes)) throwInvalidText("UTF-8");
  std::vector<SQLWCHAR> wide(bytes.size() / sizeof(SQLWCHAR));
  // An empty vector's data() may be null, and memcpy must not get a null
  // pointer even for no bytes.
  if (!wide.empty()) std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(SQLWCHAR));
  return wide;
}

std::string WideText::decode(const SQLWCHAR* text, std::size_t units) {
  return decodeBytes(reinterpret_cast<const char*>(text), units * sizeof(SQLWCHAR));
}

std::string WideText::decodeBytes(const char* bytes, std::size_t size) {
  std::string out;
  if (!convert(fromWide_.get(), bytes, size, out)) throwInvalidText("UTF-16");
  return out;
}

}  // namespace casesync::db::odbc
