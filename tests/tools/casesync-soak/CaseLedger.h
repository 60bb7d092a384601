// CaseLedger: what the soak's host knows it did to every case — the latest
// values of the columns its edits change, and the status letter it set last —
// so that the final check can say what each database must hold, whatever
// faults came in between.
//
// The ledger is the soak's own memory, filled from the databases as built
// and then only by the host's edits; it never reads back what a run wrote.
// One thread.
#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

#include "db/Connection.h"

namespace casesync::soak {

struct ExpectedCase {
  std::string note;   // 备注
  std::string phone;  // 家庭电话
  // The letter the host left: 'X' or 'T' (changed, to be sent), 'D'
  // (deleted), 'F' (in step: a case that came from the server).
  char letter = 'F';
  // Deleted before any upload reached it: never to be sent to the county.
  bool neverSent = false;
  // Its latest version went up through the application server, which
  // carries Child rows only: the county keeps the child_jj rows of the last
  // direct upload of the case, if any.
  bool lastSentThroughAppServer = false;
};

class CaseLedger {
 public:
  // Every local case, and the unit's cases on the county server that the
  // first download is to bring.
  void load(db::Connection& local, db::Connection& server, const std::string& paddedUnitCode);

  std::map<std::string, ExpectedCase>& cases() { return cases_; }
  const std::map<std::string, ExpectedCase>& cases() const { return cases_; }
  void add(const std::string& id, ExpectedCase c);
  // A uniformly chosen case identifier.
  const std::string& pick(std::mt19937_64& random) const;

 private:
  std::map<std::string, ExpectedCase> cases_;
  std::vector<std::string> ids_;
};

}  // namespace casesync::soak
