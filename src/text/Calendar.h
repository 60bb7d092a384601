// Calendar arithmetic on LocalDateTime.
//
// The host exchanges date-times as a double: days since 1899-12-30, the
// fraction being the time of day. These helpers convert between that serial
// form and LocalDateTime, and do the day and millisecond arithmetic that
// clocks and day counts need. Pure functions: any thread.
#pragma once

#include <cstdint>

#include "text/Clock.h"

namespace casesync::text {

// True when every field lies in range (months 1-12, days of that month, leap
// years counted, hours 0-23, minutes and seconds 0-59, milliseconds 0-999).
bool isValid(const LocalDateTime& t);

// Days since 1899-12-30 plus the fraction of the day. Before that date the
// whole part counts back while the fraction still gives the time of day
// (-1.25 is 1899-12-29 06:00), as the host's own format has it.
double toDateTimeSerial(const LocalDateTime& t);
// Rounded to the nearest millisecond.
LocalDateTime fromDateTimeSerial(double serial);

LocalDateTime addMilliseconds(const LocalDateTime& t, std::int64_t milliseconds);

// `date` moved on by the time of day of `timeOfDay` (whose date is ignored):
// the sum of a parsed date and a parsed time, as the host adds its two
// serial values to get the time of the last download.
LocalDateTime addTimeOfDay(const LocalDateTime& date, const LocalDateTime& timeOfDay);

// Whole calendar days from the date of `from` to the date of `to` (times of
// day are ignored); negative when `to` is earlier.
int daysBetween(const LocalDateTime& from, const LocalDateTime& to);

}  // namespace casesync::text
