/*
 * Compares one unit's three databases with the ledger of what the unit's host did. The local,
 * county and level databases are each read into a per-id snapshot, together with per-child
 * child_jj counts for local and county. Each ledger case is then checked side by side, every
 * problem raising its counter in CheckResult while Checker keeps the first 12 descriptions as
 * examples. A last pass counts cases on the county or level side that the ledger never had.
 */
#include "FinalCheck.h"

#include <map>

#include "support/SqliteFile.h"

namespace casesync::soak {

namespace {

// copies counts rows sharing an id; the values are those of the last such row read.
struct Held {
  int copies = 0;
  std::string note, phone, letter, flag;
};

std::map<std::string, Held> readCases(const std::filesystem::path& file) {
  std::map<std::string, Held> held;
  auto db = testsupport::openSqliteFile(file);
  auto rows = db->query("select 儿童内码, 备注, 家庭电话, 数据状态, 上传标志 from Child");
  while (rows->next()) {
    Held& h = held[rows->text(0)];
    ++h.copies;
    h.note = rows->text(1);
    h.phone = rows->text(2);
    h.letter = rows->text(3);
    h.flag = rows->text(4);
  }
  return held;
}

// A child with no child_jj rows is absent from the map, not present with 0.
std::map<std::string, long> childJJCounts(const std::filesystem::path& file) {
  std::map<std::string, long> counts;
  auto db = testsupport::openSqliteFile(file);
  auto rows = db->query("select 儿童内码, count(*) from child_jj group by 儿童内码");
  while (rows->next()) counts[rows->text(0)] = static_cast<long>(rows->integer(1));
  return counts;
}

// Strips only spaces, at both ends: " 139 " becomes "139", and all spaces becomes empty.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

class Checker {
 public:
  explicit Checker(CheckResult& r) : r_(r) {}
  // Every problem raises its counter; only the first 12 keep a description.
  void problem(std::size_t& counter, const std::string& where, const std::string& id, const std::string& what) {
    ++counter;
    if (r_.examples.size() < 12) r_.examples.push_back(where + " " + id + ": " + what);
  }

 private:
  CheckResult& r_;
};

}  // namespace

CheckResult checkHierarchy(const Hierarchy& hierarchy, const CaseLedger& ledger) {
  CheckResult r;
  Checker c(r);
  const auto local = readCases(hierarchy.localDb());
  const auto county = readCases(hierarchy.serverDb());
  const auto level = readCases(hierarchy.levelDb());
  const auto localJJ = childJJCounts(hierarchy.localDb());
  const auto countyJJ = childJJCounts(hierarchy.serverDb());

  for (const auto& [id, e] : ledger.cases()) {
    ++r.cases;
    const bool deleted = e.letter == 'D';

    // Local: the host's latest values, and in step with the county.
    if (auto it = local.find(id); it == local.end()) {
      c.problem(r.lost, "local", id, "missing");
    } else {
      const Held& h = it->second;
      if (h.copies > 1) c.problem(r.duplicated, "local", id, std::to_string(h.copies) + " copies");
      // A note or phone mismatch counts as lost; the message shows only the note.
      if (h.note != e.note || h.phone != e.phone)
        c.problem(r.lost, "local", id, "holds '" + h.note + "' instead of '" + e.note + "'");
      // A deleted case must read "D" with flag "9", any other "F" with flag "1".
      const std::string letter = deleted ? "D" : "F", flag = deleted ? "9" : "1";
      if (h.letter != letter || h.flag != flag)
        c.problem(r.wrongState, "local", id, "letter " + h.letter + " flag " + h.flag + ", expected " + letter + " " + flag);
    }

    // County server.
    auto it = county.find(id);
    // A case deleted before it was ever sent must be absent; finding it counts as unexpected
    // rather than lost.
    if (e.neverSent) {
      if (it != county.end()) c.problem(r.unexpected, "county", id, "a case deleted before it was sent is there");
    } else if (it == county.end()) {
      c.problem(r.lost, "county", id, "missing");
    } else {
      const Held& h = it->second;
      if (h.copies > 1) c.problem(r.duplicated, "county", id, std::to_string(h.copies) + " copies");
      if (h.note != e.note || h.phone != e.phone)
        c.problem(r.lost, "county", id, "holds '" + h.note + "' instead of '" + e.note + "'");
      if (h.letter != (deleted ? "D" : "F")) c.problem(r.wrongState, "county", id, "letter " + h.letter);
      // child_jj rows go up with the case; a server keeps its own when the unit has none.
      const auto mine = localJJ.find(id);
      // child_jj rows are compared only when the unit itself has some and the case last went up
      // directly; fewer on the server counts as lost, more as duplicated.
      if (mine != localJJ.end() && !e.lastSentThroughAppServer) {
        const auto theirs = countyJJ.find(id);
        const long held = theirs == countyJJ.end() ? 0 : theirs->second;
        if (held < mine->second)
          c.problem(r.lost, "county child_jj", id, std::to_string(held) + " of " + std::to_string(mine->second) + " rows");
        else if (held > mine->second)
          c.problem(r.duplicated, "county child_jj", id, std::to_string(held) + " rows for " + std::to_string(mine->second));
      }
    }

    // The further level receives every case of the unit, whatever its letter.
    if (auto lv = level.find(id); lv == level.end()) {
      c.problem(r.lost, "level", id, "missing");
    } else {
      const Held& h = lv->second;
      if (h.copies > 1) c.problem(r.duplicated, "level", id, std::to_string(h.copies) + " copies");
      // Level values are compared after trimming on both sides.
      if (trimmed(h.note) != trimmed(e.note) || trimmed(h.phone) != trimmed(e.phone))
        c.problem(r.lost, "level", id, "holds '" + h.note + "' instead of '" + e.note + "'");
      // On the level only deleted versus not deleted is checked, not the exact letter.
      if ((h.letter == "D") != deleted) c.problem(r.wrongState, "level", id, "letter " + h.letter);
    }
  }

  // Nothing of the unit appears that the unit never had.
  for (const auto* side : {&county, &level})
    for (const auto& [id, h] : *side)
      if (!ledger.cases().count(id))
        c.problem(r.unexpected, side == &county ? "county" : "level", id, "a case the unit never had");
  return r;
}

}  // namespace casesync::soak
