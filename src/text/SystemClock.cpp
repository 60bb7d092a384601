/*
 * Reads the system clock once, splits it into local calendar fields with localtime_r, and takes
 * the milliseconds from that same instant.
 */
#include "text/SystemClock.h"

#include <chrono>
#include <ctime>

namespace casesync::text {

LocalDateTime SystemClock::now() const {
  using namespace std::chrono;
  const auto nowPoint = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(nowPoint);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Taken from the same time point as the seconds so the two agree; the remainder is negative only
  // for instants before the Unix epoch, which the adjustment below handles.
  const auto ms = duration_cast<milliseconds>(nowPoint.time_since_epoch()).count() % 1000;
  LocalDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second shows as :59
  t.millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
  return t;
}

}  // namespace casesync::text
