// The options of the commands that act for one unit on its host folder —
// --help, --host-dir, --unit and --local — read alike by each of them, with
// the same wording when a value is missing. The command's thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "Subcommand.h"

namespace casesync::cli {

struct UnitOptions {
  std::filesystem::path hostDir;
  std::string unit;
  std::string local;  // empty: the host folder's own local database
  bool help = false;
};

// Reads args[i] when it is one of the options above, moving i onto its value:
// nothing when args[i] is none of them, an empty text when it was taken, else
// the problem (a value missing or empty).
std::optional<std::string> takeUnitOption(Arguments args, std::size_t& i, UnitOptions& options);

}  // namespace casesync::cli
