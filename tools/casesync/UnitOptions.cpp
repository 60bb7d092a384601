/*
 * Reads one of the unit options shared by several commands at args[i], leaving i on its value when
 * the option takes one.
 */
#include "UnitOptions.h"

#include <string_view>

namespace casesync::cli {

std::optional<std::string> takeUnitOption(Arguments args, std::size_t& i, UnitOptions& options) {
  const std::string_view arg = args[i];
  if (arg == "--help" || arg == "-h") {
    options.help = true;
    return std::string();
  }
  const std::string_view what = arg == "--host-dir" ? "a folder"
                                : arg == "--unit"   ? "a unit code"
                                : arg == "--local"  ? "a connection string"
                                                    : "";
  // nullopt lets the caller try its own options on the same argument.
  if (what.empty()) return std::nullopt;
  std::string v;
  // A missing or empty value gives, for example, "--unit needs a unit code"; i does not move when
  // the option comes last.
  if (!optionValue(args, i, v) || v.empty()) return std::string(arg) + " needs " + std::string(what);
  if (arg == "--host-dir")
    options.hostDir = v;
  else if (arg == "--unit")
    options.unit = std::move(v);
  else
    options.local = std::move(v);
  return std::string();
}

}  // namespace casesync::cli
