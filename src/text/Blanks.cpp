/*
 * Trimming narrows the caller's view without copying, so a result stays valid only while the
 * original text lives.
 */
#include "text/Blanks.h"

namespace casesync::text {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return trimmedRight(text);
}

std::string_view trimmedRight(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace casesync::text
