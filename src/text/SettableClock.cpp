/*
 * A clock held in one field, moved only by set or by advance.
 */
#include "text/SettableClock.h"

#include "text/Calendar.h"

namespace casesync::text {

// Negative amounts move the clock back; both directions carry across days.
void SettableClock::advance(std::int64_t milliseconds) { now_ = addMilliseconds(now_, milliseconds); }

}  // namespace casesync::text
