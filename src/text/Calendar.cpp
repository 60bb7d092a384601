/*
 * Converts LocalDateTime to and from the host's day-count serial with std::chrono civil-day
 * arithmetic around 1899-12-30; the date part goes through sys_days, the time through a
 * millisecond-of-day count, and fromParts splits the two back into fields.
 */
#include "text/Calendar.h"

#include <chrono>
#include <cmath>

namespace casesync::text {
namespace {

using namespace std::chrono;

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// LocalDateTime's default fields are this same date at midnight, so a default value has serial 0.
constexpr sys_days kSerialEpoch = sys_days{year{1899} / December / 30};

sys_days dateOf(const LocalDateTime& t) {
  return sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}};
}

std::int64_t millisecondOfDay(const LocalDateTime& t) {
  return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

// Expects msOfDay in [0, 86'400'000); callers bring it into range first, otherwise hour would come
// out above 23.
LocalDateTime fromParts(sys_days date, std::int64_t msOfDay) {
  const year_month_day ymd{date};
  LocalDateTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.millisecond = static_cast<int>(msOfDay % 1000);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.minute = static_cast<int>(msOfDay / 60'000 % 60);
  t.hour = static_cast<int>(msOfDay / 3'600'000);
  return t;
}

}  // namespace

bool isValid(const LocalDateTime& t) {
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return false;
  const year_month_day ymd{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}};
  return ymd.ok() && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
         t.second < 60 && t.millisecond >= 0 && t.millisecond < 1000;
}

double toDateTimeSerial(const LocalDateTime& t) {
  const auto days = static_cast<double>((dateOf(t) - kSerialEpoch).count());
  const double fraction = static_cast<double>(millisecondOfDay(t)) / kMillisecondsPerDay;
  // Before the epoch the fraction is subtracted, so the magnitude grows: 1899-12-29 06:00 gives
  // days -1 and fraction 0.25, serial -1.25.
  return days >= 0 ? days + fraction : days - fraction;
}

LocalDateTime fromDateTimeSerial(double serial) {
  const double whole = std::trunc(serial);
  auto days = static_cast<std::int64_t>(whole);
  // fabs keeps the time of day positive for negative serials, mirroring toDateTimeSerial: -1.25
  // gives whole -1 and 21'600'000 ms, which is 1899-12-29 06:00.
  auto msOfDay = static_cast<std::int64_t>(std::llround(std::fabs(serial - whole) * kMillisecondsPerDay));
  if (msOfDay >= kMillisecondsPerDay) {  // rounded up to midnight: the next calendar day
    msOfDay = 0;
    ++days;
  }
  return fromParts(kSerialEpoch + sys_days::duration{days}, msOfDay);
}

LocalDateTime addMilliseconds(const LocalDateTime& t, std::int64_t milliseconds) {
  const std::int64_t total = millisecondOfDay(t) + milliseconds;
  // Integer division truncates toward zero, so a negative total leaves a negative remainder; the
  // step below borrows a day: total -1 gives dayShift 0 and msOfDay -1, then 86'399'999 on the
  // previous day.
  std::int64_t dayShift = total / kMillisecondsPerDay;
  std::int64_t msOfDay = total % kMillisecondsPerDay;
  if (msOfDay < 0) {
    msOfDay += kMillisecondsPerDay;
    --dayShift;
  }
  return fromParts(dateOf(t) + sys_days::duration{dayShift}, msOfDay);
}

LocalDateTime addTimeOfDay(const LocalDateTime& date, const LocalDateTime& timeOfDay) {
  return addMilliseconds(date, millisecondOfDay(timeOfDay));
}

int daysBetween(const LocalDateTime& from, const LocalDateTime& to) {
  // Subtracting sys_days counts whole days, so the times of day play no part.
  return static_cast<int>((dateOf(to) - dateOf(from)).count());
}

}  // namespace casesync::text
