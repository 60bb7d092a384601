// The command that opens the transfer status list: the running unit's
// department row and those of the units below it (现在编码 beginning with its
// code), filtered by outcome (CheckOk item 1 "成功", 2 "失败") and by a
// minimum number of days, in code order. The same text goes to the server's
// Department table directly or to the application server's OraPrdTranMain,
// which recognises it. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace casesync::status {

std::string departmentListCommand(std::string_view currentUnitCode, int checkOkItem, std::optional<int> minDays);

}  // namespace casesync::status
