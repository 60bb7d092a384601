/*
 * Reads the county and unit databases after a soak and counts what differs from the ledger: lost,
 * duplicated, misplaced or wrongly marked cases, and server cases a unit never got. Deliveries
 * follows, unit by unit, the server changes a unit is owed, so checkCounty can report those that
 * came only after at least one missed round.
 */
#include "CountyCheck.h"

#include "fixtures/CaseGenerator.h"
#include "support/SqliteFile.h"

namespace casesync::soak {

Copies readCopies(const std::filesystem::path& database) {
  Copies copies;
  auto db = testsupport::openSqliteFile(database);
  auto rows = db->query("select 儿童内码, 备注, 家庭电话, 修改日期, 数据状态, 现位置, 原位置 from Child");
  while (rows->next()) {
    // Rows are grouped by id: copies counts rows with the same id, and the other fields keep the
    // values of the last row read.
    CaseCopy& c = copies[rows->text(0)];
    ++c.copies;
    c.note = rows->text(1);
    c.phone = rows->text(2);
    c.modified = rows->text(3);
    c.letter = rows->text(4);
    c.now = rows->text(5);
    c.former = rows->text(6);
  }
  return copies;
}

void Deliveries::settle(std::size_t u, const Copies& local, bool missed) {
  for (auto it = owed_[u].begin(); it != owed_[u].end();) {
    const auto held = local.find(it->first);
    // Stamps are compared as strings; a local copy at least as new as the owed change settles the
    // debt, and counts as late if a round was missed before.
    if (held != local.end() && held->second.modified >= it->second.modified) {
      if (it->second.missed > 0) ++late_[u];
      it = owed_[u].erase(it);
    } else {
      // Only rounds the caller reports as missed count against a debt still open.
      if (missed) ++it->second.missed;
      ++it;
    }
  }
}

void Deliveries::owe(std::size_t u, const std::string& paddedCode, const Copies& server, const Copies& local) {
  for (const auto& [id, s] : server) {
    // Cases now or formerly at this unit only.
    if (s.now != paddedCode && s.former != paddedCode) continue;
    const auto held = local.find(id);
    if (held != local.end()) {
      // Changes of its own not sent yet: the unit's upload decides, not a download.
      if (held->second.letter == "X" || held->second.letter == "T") continue;
      if (held->second.modified >= s.modified) continue;
    }
    // Overwrites the stamp but keeps missed, so a newer server change stays late if an earlier
    // round already missed it.
    owed_[u][id].modified = s.modified;
  }
}

namespace {

class Problems {
 public:
  explicit Problems(CountyResult& r) : r_(r) {}
  // Every problem raises its counter, but only the first 12 keep an example text.
  void add(std::size_t& counter, const std::string& where, const std::string& id, const std::string& what) {
    ++counter;
    if (r_.examples.size() < 12) r_.examples.push_back(where + " " + id + ": " + what);
  }

 private:
  CountyResult& r_;
};

void checkServer(const Copies& server, const std::map<std::string, CountyCase>& ledger, CountyResult& r,
                 Problems& p) {
  for (const auto& [id, e] : ledger) {
    ++r.cases;
    const auto it = server.find(id);
    if (it == server.end()) {
      p.add(r.lost, "county", id, "missing");
      continue;
    }
    const CaseCopy& s = it->second;
    if (s.copies > 1) p.add(r.duplicated, "county", id, std::to_string(s.copies) + " copies");
    // A wrong note or phone counts as lost as well, since the county no longer holds the last
    // values the ledger set.
    if (s.note != e.note || s.phone != e.phone) p.add(r.lost, "county", id, "holds '" + s.note + "' instead of '" + e.note + "'");
    // The county copy must sit at the location the ledger expects.
    if (s.now != e.location) p.add(r.misplaced, "county", id, "in " + s.now + " instead of " + e.location);
    if (s.letter != "F") p.add(r.wrongState, "county", id, "letter " + s.letter);
  }
  for (const auto& [id, s] : server)
    if (!ledger.count(id)) p.add(r.misplaced, "county", id, "a case no unit had");
}

UnitFigures checkUnit(const Hierarchy& unit, const Copies& server, CountyResult& r, Problems& p) {
  UnitFigures f;
  f.unit = unit.unit;
  const std::string code = fixtures::padUnitCode(unit.unit);
  const Copies local = readCopies(unit.localDb());
  f.held = local.size();
  for (const auto& [id, c] : local) {
    if (c.copies > 1) p.add(r.duplicated, "unit " + unit.unit, id, std::to_string(c.copies) + " copies");
    // After the soak every local case must be back in step, letter F.
    if (c.letter != "F") p.add(r.wrongState, "unit " + unit.unit, id, "letter " + c.letter);
  }
  for (const auto& [id, s] : server) {
    // A unit is expected to hold each county case now or formerly at its padded code.
    if (s.now != code && s.former != code) continue;
    ++f.expected;
    // Counted as moved in when it sits at this unit but its id does not start with the unit's
    // padded code.
    if (s.now == code && id.compare(0, code.size(), code) != 0) ++f.movedIn;
    const auto held = local.find(id);
    if (held == local.end()) {
      ++f.never;
      p.add(r.never, "unit " + unit.unit, id, "never arrived");
    } else if (held->second.note != s.note || held->second.phone != s.phone) {
      ++f.never;
      p.add(r.never, "unit " + unit.unit, id, "holds '" + held->second.note + "', the server '" + s.note + "'");
    }
  }
  return f;
}

}  // namespace

CountyResult checkCounty(const std::vector<Hierarchy>& units, const std::map<std::string, CountyCase>& ledger,
                         const Deliveries& deliveries) {
  CountyResult r;
  Problems p(r);
  // The county server is read once, from the first unit's serverDb, and checked against every
  // unit; units must not be empty.
  const Copies server = readCopies(units.front().serverDb());
  checkServer(server, ledger, r, p);
  for (std::size_t u = 0; u < units.size(); ++u) {
    UnitFigures f = checkUnit(units[u], server, r, p);
    // Late deliveries come from the Deliveries record kept during the soak, not from the
    // databases.
    f.late = deliveries.late(u);
    r.late += f.late;
    r.units.push_back(f);
  }
  return r;
}

}  // namespace casesync::soak
