#include "TokenCheck.h"

namespace casesync::appserver {

bool tokensEqual(std::string_view given, std::string_view expected) {
  // Walk the expected token in full, accumulating differences instead of
  // returning at the first one; a length mismatch is folded in the same way.
  volatile unsigned char diff = given.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff = diff | (g ^ static_cast<unsigned char>(expected[i]));
  }
  return diff == 0;
}

}  // namespace casesync::appserver
