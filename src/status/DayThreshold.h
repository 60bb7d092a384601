// The minimum number of days of the transfer status list, as the user gives
// it in EditTs: the keys the edit takes while typing, and the check that
// what stands in it at query time (typed or pasted) is a whole number before
// any of it goes near a statement.
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string_view>

namespace casesync::status {

// EditTsKeyPress: true when a typed character may reach EditTs — the digits
// "0" to "9", ".", backspace and Enter. Every other character is discarded.
bool EditTsKeyPress(char32_t key);

struct DayThreshold {
  bool filter = false;  // false: EditTs is blank, no day filter
  int days = 0;
};

// The text of EditTs without surrounding blanks: blank gives no filter, a
// whole number of days (ASCII digits only, up to 999999999) gives that
// number, anything else (a fraction, a sign, words, SQL) gives nothing: the
// caller refuses it.
std::optional<DayThreshold> parseDayThreshold(std::string_view text);

}  // namespace casesync::status
