// Clock: where the system reads the current local date and time.
// Window logic takes a Clock so that tests can fix the time.
#pragma once

#include <chrono>

namespace casesync::text {

// A local wall-clock time with millisecond precision.
struct LocalDateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  auto operator<=>(const LocalDateTime&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime now() const = 0;
};

}  // namespace casesync::text
