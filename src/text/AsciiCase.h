// Letter case of ASCII letters only, as the profile API and the host's
// upper-casing treat names and codes: GBK bytes and every other byte are left
// as they are. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace casesync::text {

std::string toUpperAscii(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace casesync::text
