// FinalCheck: after the last clean run, every case must be where it belongs
// exactly once with its latest values, and every local letter and flag must
// be the one a completed upload leaves:
//
//   local   every case once; the host's latest values; "X"/"T" cases in step
//           ("F", flag "1"), deleted ones "D" with flag "9"
//   county  every case ever sent, once, with the latest values, "F" or "D"
//           as the host left it, and the case's child_jj rows as the unit
//           has them (unless the application server, which carries no
//           child_jj rows, sent it last); a case deleted before it was ever
//           sent is absent
//   level   every case of the unit once, with the latest values (trimmed,
//           as forwarding sends them), deleted ones marked "D"
//
// Reads the three databases; the ledger says what is expected. One thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "CaseLedger.h"
#include "Hierarchy.h"

namespace casesync::soak {

struct CheckResult {
  std::size_t cases = 0;
  std::size_t lost = 0;        // a case missing where it belongs, or its latest values (or child_jj rows) missing
  std::size_t duplicated = 0;  // a case more than once on one side
  std::size_t wrongState = 0;  // a letter or flag other than a completed upload leaves
  std::size_t unexpected = 0;  // a case where it must not be
  std::vector<std::string> examples;  // the first few problems, for the report
  bool ok() const { return lost + duplicated + wrongState + unexpected == 0; }
};

CheckResult checkHierarchy(const Hierarchy& hierarchy, const CaseLedger& ledger);

}  // namespace casesync::soak
