// The timestamp of message-log and log-file lines: the local date, one blank,
// the local time ("YYYY-MM-DD HH:NN:SS"). Message texts carry their own
// leading blanks ("  正在连接服务器!"), so a timestamped line is the stamp
// immediately followed by the text, with nothing added between them.
// Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>

#include "text/Clock.h"

namespace casesync::text {

inline constexpr std::string_view LogTimestampPicture = "YYYY-MM-DD HH:NN:SS";

std::string logTimestamp(const LocalDateTime& t);

// logTimestamp(t) + text
std::string timestampedLine(const LocalDateTime& t, std::string_view text);

}  // namespace casesync::text
