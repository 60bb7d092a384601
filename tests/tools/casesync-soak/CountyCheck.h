// CountyCheck: what the county soak proves after its last run, and how it
// notices a case that reached a unit late.
//
//   server  every case the county's units ever had, once, with the latest
//           values its unit gave it, in the unit the child is in now
//   units   every unit holds, once and as the server's latest version, every
//           case whose current or former location (现位置, 原位置) is that
//           unit, in step (letter "F")
//
// Deliveries keeps, for each unit, the server versions the unit was owed
// after a round (the server holds a newer copy of a case of its jurisdiction
// than the unit) and counts how many completed direct runs of the unit went
// by before it arrived: none is on time, more is late; still owed at the end
// is never. The application-server download merges an existing case only when
// its doses grew, so its runs settle what they bring but are no missed chance.
//
// Reads the databases; the ledger says what is expected. One thread.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "CountyEdits.h"
#include "Hierarchy.h"

namespace casesync::soak {

struct CaseCopy {
  int copies = 0;
  std::string note, phone, modified, letter, now, former;
};
using Copies = std::map<std::string, CaseCopy>;

Copies readCopies(const std::filesystem::path& database);

class Deliveries {
 public:
  explicit Deliveries(std::size_t units) : owed_(units), late_(units, 0) {}
  // After a completed run of unit `u`: what arrived; `missed` counts a
  // chance gone by for what did not.
  void settle(std::size_t u, const Copies& local, bool missed);
  // After a round: what the server holds for unit `u` that it lacks.
  void owe(std::size_t u, const std::string& paddedCode, const Copies& server, const Copies& local);
  std::size_t late(std::size_t u) const { return late_[u]; }
  std::size_t owed(std::size_t u) const { return owed_[u].size(); }

 private:
  struct Owed {
    std::string modified;
    int missed = 0;
  };
  std::vector<std::map<std::string, Owed>> owed_;
  std::vector<std::size_t> late_;
};

struct UnitFigures {
  std::string unit;
  std::size_t held = 0, expected = 0, movedIn = 0, never = 0, late = 0;
  int runs = 0, completed = 0;
};

struct CountyResult {
  std::size_t cases = 0, lost = 0, duplicated = 0, wrongState = 0, misplaced = 0, never = 0, late = 0;
  std::vector<UnitFigures> units;
  std::vector<std::string> examples;
  bool ok() const { return lost + duplicated + wrongState + misplaced + never == 0; }
};

CountyResult checkCounty(const std::vector<Hierarchy>& units, const std::map<std::string, CountyCase>& ledger,
                         const Deliveries& deliveries);

}  // namespace casesync::soak
