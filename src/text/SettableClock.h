// SettableClock: a clock that shows whatever time it was set to, for tests and
// for replaying a run at a fixed time. It moves only when told to. Not
// synchronised: set it and read it on one thread.
#pragma once

#include <cstdint>

#include "text/Clock.h"

namespace casesync::text {

class SettableClock final : public Clock {
 public:
  explicit SettableClock(const LocalDateTime& start) : now_(start) {}

  LocalDateTime now() const override { return now_; }
  void set(const LocalDateTime& t) { now_ = t; }
  void advance(std::int64_t milliseconds);

 private:
  LocalDateTime now_;
};

}  // namespace casesync::text
