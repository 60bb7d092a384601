// CountySoak: a county of several units on one county server. In every
// round each unit's host edits its records (and moves some children to
// another unit), then all the units' runs start together as parallel
// `casesync run` processes, some direct and some through the application
// server, so that one unit uploads while another downloads. One fault per
// round, as in the unit soak: a run killed with SIGKILL at a random moment,
// or the application server stopped and started again under the round.
// After the last round every unit runs twice more, one after another and
// directly, without edits in between; then the county is checked
// (CountyCheck).
//
// Owns the units' folders below `dir`; borrows the application server.
// One thread (the runs are processes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "AppServer.h"

namespace casesync::soak {

struct CountyOptions {
  std::size_t units = 8;
  std::size_t casesPerUnit = 500;
  int rounds = 10;
  std::size_t edits = 10;  // per unit and round
  std::uint64_t seed = 0;
  std::filesystem::path dir;
  std::filesystem::path casesync;
  std::filesystem::path appserver;  // "none": direct runs only
  int lookBackMinutes = -1;         // [AppServer] DownLookBack of the units; below 0: the program's default
};

// Prints the rounds, the per-unit figures and the verdict; true when passed.
// Throws when the soak itself cannot run.
bool runCountySoak(const CountyOptions& options);

}  // namespace casesync::soak
