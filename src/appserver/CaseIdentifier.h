// Whether a case identifier (儿童内码) is a whole number, as both transfers
// through the application server require before they touch a case: blanks
// before it, a sign, decimal digits (or hexadecimal after "$" or "0x"),
// nothing after, within the 64-bit range. Pure; any thread.
#pragma once

#include <string_view>

namespace casesync::appserver {

bool convertsToInt64(std::string_view id);

}  // namespace casesync::appserver
