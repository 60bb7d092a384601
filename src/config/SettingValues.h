// How the text of some settings is compared or taken apart, so that every
// reader of a setting interprets it alike. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace casesync::config {

// [DownUptype] FileType, compared upper-cased: "telphone" is a dial-up line.
enum class LineKind { Telephone, Internet, Other };
LineKind lineKindOf(std::string_view fileType);

// [Internet] ClientPrgKind is compared exactly: "vpn" is not the VPN client
// but a program named by ClientPrgName.
bool isVpnClientKind(std::string_view clientPrgKind);

// [DialUp] phone: every number ends with ";"; text after the last ";" is not
// a number ("111;222" gives 111 only). Empty numbers are kept as they stand.
std::vector<std::string> splitPhoneList(std::string_view phoneList);

// [AppServer] DownLookBack: whole minutes, 0 or more; any other text (empty,
// negative, not a number) reads as the default, so a mistyped value never
// turns the look-back off.
int lookBackMinutes(std::string_view text);

}  // namespace casesync::config
