// The two tables of display texts for the remote-access connection states:
// the one the dial-up window uses (Chinese, with a few English texts the
// installations have always shown) and the Czech one. Texts are UTF-8.
// A state missing from a table has no text (empty). Pure; any thread.
#pragma once

#include <string_view>

namespace casesync::net {

std::string_view englishStatusText(int state);
std::string_view czechStatusText(int state);

}  // namespace casesync::net
