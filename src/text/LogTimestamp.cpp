/*
 * Stamps log lines by formatting the time through the fixed picture and appending the message text
 * straight after the stamp.
 */
#include "text/LogTimestamp.h"

#include "text/DateTimeText.h"

namespace casesync::text {

std::string logTimestamp(const LocalDateTime& t) { return formatDateTime(LogTimestampPicture, t); }

std::string timestampedLine(const LocalDateTime& t, std::string_view text) {
  std::string line = logTimestamp(t);
  line += text;
  return line;
}

}  // namespace casesync::text
