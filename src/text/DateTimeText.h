// Date-time pictures and the text forms the system stores times in.
//
// Pictures: YYYY year, MM month, DD day, HH hour, NN minutes, SS seconds,
// zzz milliseconds; an MM that follows HH (as in "HH:MM" or
// "YYYY-MM-DD HH:MM:SS") means minutes, as it does in the host's own
// formatting routines. Letters are matched without regard to case; every
// other character is copied as it is. Pure functions: any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/Clock.h"

namespace casesync::text {

std::string formatDateTime(std::string_view picture, const LocalDateTime& t);

// Accepts the forms the system writes and the host reads back:
//   "YYYY-MM-DD", "YYYY-MM-DD " (the upload writes a trailing blank),
//   "YYYY-MM-DD HH:NN[:SS[.zzz]]" and "HH:NN[:SS[.zzz]]".
// Blanks around the text are ignored (fixed-width columns pad with them);
// zzz may have one to three digits (".5" is 500 ms). A time alone gets the
// date 1899-12-30, a date alone midnight. Anything else, or a value out of
// range (2023-02-29, 24:00), gives nothing.
std::optional<LocalDateTime> parseDateTime(std::string_view text);

}  // namespace casesync::text
