/*
 * Implements the code checks that need logic beyond the constants.
 */
#include "localdb/StatusCodes.h"

namespace casesync::localdb {

bool status::isUnsent(std::string_view letter) {
  // The length test means an empty or multi-letter status is never unsent.
  return letter.size() == 1 && Unsent.find(letter.front()) != std::string_view::npos;
}

bool isMovedOut(std::string_view formerPlace, std::string_view currentPlace, std::string_view elsewhere,
                std::string_view registration) {
  // All three conditions must hold, so equal places alone rule a case out.
  return formerPlace != currentPlace && elsewhere == ElsewhereSet && registration == registration::Deleted;
}

std::string_view departmentstate::displayText(std::string_view state) {
  if (state == Complete) return "成功";
  if (state == Incomplete) return "失败";
  return {};
}

}  // namespace casesync::localdb
