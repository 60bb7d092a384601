// CountyEdits: the host work of a county's units between their runs, and
// what it leaves the soak expecting. Each unit's nurses change the records
// of the children who are now in their unit (letters "T" and "X"), register
// new children, and move some of their children to another unit of the
// county: the current location (现位置) becomes the other unit, the former
// location (原位置) stays as it was, and the record goes up with the next run.
// Every edit stamps 修改日期 with the present time, as the host does.
//
// A unit moves children only in a run it makes directly: the upload through
// the application server writes the sending unit's own code into 现位置, so
// a move sent that way would come back to the unit that made it.
//
// Statements use bound values. Owns the county's ledger (id → latest values
// and the unit the child is in); borrows the random source. One thread, and
// never while a run holds the unit's local database.
#pragma once

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Hierarchy.h"
#include "fixtures/CaseGenerator.h"

namespace casesync::soak {

struct CountyCase {
  std::string note, phone;
  std::string location;  // padded code of the unit the child is in now
};

struct CountyEditCounts {
  std::size_t changed = 0, registered = 0, moved = 0;
};

class CountyEdits {
 public:
  CountyEdits(const std::vector<Hierarchy>& units, std::mt19937_64& random);

  // Reads every unit's cases as built.
  void load();
  // `count` edits on unit `u`; children move away only when `mayMove`.
  // Returns the identifiers of the children it moved.
  std::vector<std::string> edit(std::size_t u, std::size_t count, int round, bool mayMove, CountyEditCounts& counts);

  const std::map<std::string, CountyCase>& ledger() const { return ledger_; }

 private:
  const std::vector<Hierarchy>& units_;
  std::mt19937_64& random_;
  std::vector<fixtures::CaseGenerator> newChildren_;  // one per unit
  std::map<std::string, CountyCase> ledger_;
};

}  // namespace casesync::soak
