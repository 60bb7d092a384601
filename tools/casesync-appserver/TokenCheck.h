// The token comparison of casesync-appserver. It takes the same time whatever
// the given token holds, so that timing the server's refusals tells an
// attacker nothing about how much of a guess was right. Pure; any thread.
#pragma once

#include <string_view>

namespace casesync::appserver {

// True when `given` equals `expected`. Time depends on expected's length only.
bool tokensEqual(std::string_view given, std::string_view expected);

}  // namespace casesync::appserver
