/*
 * Renders a Value as text; reals use up to 15 significant digits, so 0.1 prints as 0.1.
 */
#include "db/Value.h"

#include <cstdio>

namespace casesync::db {

std::string Value::toText() const {
  if (isNull()) return {};
  if (isText()) return text();
  if (isInteger()) return std::to_string(integer());
  if (isBoolean()) return boolean() ? "1" : "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", real());
  return buf;
}

}  // namespace casesync::db
