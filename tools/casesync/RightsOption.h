// The --rights option of the commands that play the host: the user-rights
// byte of the host's shared record, typed as a decimal number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace casesync::cli {

// The byte, or nothing when `text` is not a plain decimal number from 0 to
// 255 (no sign, no blanks).
std::optional<int> parseRightsByte(std::string_view text);

// "--rights must be a number from 0 to 255, not '<text>'"
std::string rightsProblem(std::string_view text);

}  // namespace casesync::cli
