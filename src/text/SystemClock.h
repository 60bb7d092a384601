// SystemClock: the machine's local wall-clock time, in the local time zone.
// Stateless; any thread may call it.
#pragma once

#include "text/Clock.h"

namespace casesync::text {

class SystemClock final : public Clock {
 public:
  LocalDateTime now() const override;
};

}  // namespace casesync::text
