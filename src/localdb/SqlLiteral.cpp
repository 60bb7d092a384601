#include "localdb/SqlLiteral.h"

namespace casesync::localdb {

std::string SqlLiteralBody(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string SqlLiteral(std::string_view text) { return "'" + SqlLiteralBody(text) + "'"; }

}  // namespace casesync::localdb
