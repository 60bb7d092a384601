// WideText: converts between the program's UTF-8 and the UTF-16 that ODBC's
// wide ("W") calls take and return in SQLWCHAR units.
//
// Each WideText owns its two iconv conversion descriptors, so a connection
// keeps one and reuses it for every statement and every fetched value
// instead of opening a converter per value. Not thread-safe: iconv keeps
// shift state in the descriptor; use one WideText per thread (a connection
// is used from one thread at a time anyway).
#pragma once

#include <sql.h>

#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

namespace casesync::db::odbc {

// Owner of one iconv descriptor; closing never throws.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from);
  ~IconvHandle();
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  iconv_t get() const noexcept { return cd_; }

 private:
  iconv_t cd_;
};

class WideText {
 public:
  WideText();

  // Throws db::Error (22021) when `utf8` is not valid UTF-8: such text would
  // otherwise reach the database with characters silently replaced.
  std::vector<SQLWCHAR> encode(std::string_view utf8);
  // Throws db::Error (22021) on a broken UTF-16 sequence (a lone surrogate).
  std::string decode(const SQLWCHAR* text, std::size_t units);
  // The same for UTF-16 held in a byte buffer, as SQLGetData fills it.
  std::string decodeBytes(const char* bytes, std::size_t size);

 private:
  IconvHandle toWide_;
  IconvHandle fromWide_;
};

}  // namespace casesync::db::odbc
