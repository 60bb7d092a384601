// HostServices: what the host's shared-services library gives the plug-in —
// connection settings per server kind, the shared data record (running unit,
// user rights), and the parsing of the date and time texts this system stores.
//
// The core reaches the host only through this interface; libpublicdll wraps
// the configuration-file implementation for real hosts, tests use their own.
// Called on the user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/ConfiguredConnection.h"
#include "text/Clock.h"

namespace casesync::host {

// The fields of the host's shared data record that the exchange reads.
struct ShareData {
  std::string unitCode;      // code of the running unit, not padded
  std::uint8_t rights = 0;   // bit 1 (2): status query button; bit 3 (8): print button
};

class HostServices {
 public:
  virtual ~HostServices() = default;

  // Points `connection` at the server named by `kind` ("KvDown", "KvUp", or a
  // level key from Rqbz.日期标志). Does not connect; the caller does.
  // Throws std::runtime_error when the kind cannot be resolved.
  virtual void GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) = 0;

  virtual const ShareData& GetShareData() const = 0;

  // "YYYY-MM-DD" (a trailing blank allowed) → that date at midnight. An empty
  // text means "never": the earliest date. Throws std::invalid_argument with a
  // clear message for any other unreadable text.
  virtual text::LocalDateTime FormatStrToDate(std::string_view text) const = 0;
  // "HH:NN[:SS[.zzz]]" → a time of day on 1899-12-30 (add it to a date with
  // addTimeOfDay). Empty → midnight. Throws std::invalid_argument when unreadable.
  virtual text::LocalDateTime FormatStrToTime(std::string_view text) const = 0;
};

}  // namespace casesync::host
