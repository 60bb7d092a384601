// HostEdits: what the host program does to the local database between two
// runs, as a nurse's work leaves it — children's records changed (letter
// "T"), records to be written whole ("X"), records deleted ("D", only of
// cases the server already has, as the host marks them), and new children
// registered. Each edit stamps 修改日期 with the present time, as the host
// does, and is written down in the ledger.
//
// Statements use bound values. Borrows the ledger and the random source;
// owns the generator of new children, so one object serves the whole soak.
// One thread, and never while a run holds the local database.
#pragma once

#include <cstddef>
#include <random>

#include "CaseLedger.h"
#include "db/Connection.h"
#include "fixtures/CaseGenerator.h"

namespace casesync::soak {

struct EditCounts {
  std::size_t changed = 0, rewritten = 0, deleted = 0, registered = 0;
  std::size_t total() const { return changed + rewritten + deleted + registered; }
};

class HostEdits {
 public:
  HostEdits(CaseLedger& ledger, std::mt19937_64& random);

  // `count` edits of random kinds on random cases; `round` goes into the
  // new values so that a stale copy is told from the latest one.
  EditCounts edit(db::Connection& local, std::size_t count, int round);

 private:
  // False when the case is not in the local database (yet): nothing is changed.
  bool change(db::Connection& local, const std::string& id, char letter, int round, std::size_t n);
  bool remove(db::Connection& local, const std::string& id);
  void registerChild(db::Connection& local, int round, std::size_t n);
  std::string now() const;

  CaseLedger& ledger_;
  std::mt19937_64& random_;
  fixtures::CaseGenerator newChildren_;
};

}  // namespace casesync::soak
