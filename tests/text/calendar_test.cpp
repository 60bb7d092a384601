/*
 * Checks the calendar helpers and both clocks: serial numbers count days from 1899-12-30 with the
 * time of day as the fraction, date arithmetic steps over month, leap-day and year ends, and the
 * settable clock moves only when told.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "text/Calendar.h"
#include "text/SettableClock.h"
#include "text/SystemClock.h"

using namespace casesync::text;

TEST(Calendar, SerialDatesMatchTheHostsDayCount) {
  struct Case { LocalDateTime t; double serial; };
  for (const auto& [t, serial] : {
           // Day zero is 1899-12-30, so 1900-01-01 is 2 and noon adds 0.5. Before day zero the
           // time of day moves away from zero: day -1 plus six hours gives -1.25, not -0.75.
           Case{{1899, 12, 30, 0, 0, 0, 0}, 0.0},
           Case{{1900, 1, 1, 0, 0, 0, 0}, 2.0},
           Case{{2024, 1, 1, 12, 0, 0, 0}, 45292.5},
           Case{{1899, 12, 29, 6, 0, 0, 0}, -1.25},
       }) {
    EXPECT_DOUBLE_EQ(toDateTimeSerial(t), serial);
    EXPECT_EQ(fromDateTimeSerial(serial), t);
  }
}

TEST(Calendar, SerialRoundTripKeepsMillisecondsAndRoundsUpToNextDay) {
  const LocalDateTime t{2024, 3, 7, 23, 59, 59, 999};
  EXPECT_EQ(fromDateTimeSerial(toDateTimeSerial(t)), t);
  // This serial is less than a millisecond short of 45359, so it rounds up to midnight of the next
  // day rather than to 23:59:59.999.
  EXPECT_EQ(fromDateTimeSerial(45358.99999999999), (LocalDateTime{2024, 3, 8, 0, 0, 0, 0}));
}

TEST(Calendar, ArithmeticCrossesMonthsLeapDaysAndYears) {
  EXPECT_EQ(addMilliseconds({2024, 2, 28, 23, 59, 59, 500}, 1000), (LocalDateTime{2024, 2, 29, 0, 0, 0, 500}));
  EXPECT_EQ(addMilliseconds({2024, 1, 1, 0, 0, 0, 0}, -1), (LocalDateTime{2023, 12, 31, 23, 59, 59, 999}));
  // Only the time part of the second value is used; its date is day zero and is ignored.
  EXPECT_EQ(addTimeOfDay({2024, 3, 7, 0, 0, 0, 0}, {1899, 12, 30, 9, 5, 4, 7}), (LocalDateTime{2024, 3, 7, 9, 5, 4, 7}));
  // Whole calendar days regardless of the hours: Feb 27 to Mar 1 in 2024 spans the 29th, giving 3.
  EXPECT_EQ(daysBetween({2024, 2, 27, 23, 0, 0, 0}, {2024, 3, 1, 1, 0, 0, 0}), 3);
  // Going backwards gives a negative count, 366 because the span holds 2024-02-29.
  EXPECT_EQ(daysBetween({2024, 3, 1, 0, 0, 0, 0}, {2023, 3, 1, 0, 0, 0, 0}), -366);
  EXPECT_FALSE(isValid({2023, 2, 29, 0, 0, 0, 0}));
  EXPECT_FALSE(isValid({2024, 1, 1, 0, 0, 60, 0}));
}

TEST(Clock, SettableClockStandsStillUntilMoved) {
  SettableClock clock({2024, 12, 31, 23, 59, 59, 900});
  EXPECT_EQ(clock.now(), clock.now());
  // advance takes milliseconds: 900 + 200 rolls past midnight into the new year at 100 ms.
  clock.advance(200);
  EXPECT_EQ(clock.now(), (LocalDateTime{2025, 1, 1, 0, 0, 0, 100}));
}

TEST(Clock, SystemClockGivesTheLocalTime) {
  const std::time_t before = std::time(nullptr);
  const LocalDateTime now = SystemClock().now();
  std::tm local{};
  localtime_r(&before, &local);
  ASSERT_TRUE(isValid(now));
  // Built from the whole second read before the clock call, so the clock's time can only be equal
  // or later.
  const LocalDateTime expected{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                               local.tm_hour, local.tm_min, local.tm_sec, 0};
  // The serial difference times 86400 is the gap in seconds.
  const double apart = (toDateTimeSerial(now) - toDateTimeSerial(expected)) * 86400;
  EXPECT_GE(apart, 0.0);
  EXPECT_LT(apart, 5.0);
}
