// UnitSoak: one unit, its county server and a further level, many
// synchronisation runs with faults among them, and at the end the proof that
// no case was lost or duplicated on the way.
//
// Each of the fault runs is followed by a clean run; the host edits local
// cases before every run. Faults, chosen at random: the line to one server
// lost at a random statement; `casesync run` killed with SIGKILL at a random
// moment; the application server stopped (SIGTERM or SIGKILL) and started
// again during an application-server-mode run. The last clean run is a
// direct one, so the forwarding has sent everything; then every case is
// checked on every side (FinalCheck).
//
// Owns the unit's folders below `dir`. One thread (the runs are processes,
// or a forked child for a lost line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace casesync::soak {

struct UnitSoakOptions {
  std::size_t cases = 20000;
  int runs = 20;
  std::size_t edits = 3;  // per edit round
  std::uint64_t seed = 0;
  std::filesystem::path dir;
  std::filesystem::path casesync;
  std::filesystem::path appserver;  // "none": without the application server
};

// Prints the runs and the verdict; true when every fault that fired was
// survived, every clean run completed and no case was lost, duplicated,
// misplaced or left with a wrong letter or flag. Throws when the soak
// itself cannot run.
bool runUnitSoak(const UnitSoakOptions& options);

}  // namespace casesync::soak
