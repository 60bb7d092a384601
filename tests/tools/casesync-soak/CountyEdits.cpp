/*
 * Keeps the soak's county ledger in step with the host edits it makes on each unit's local
 * database. load records every unit's children once, before any edit, keyed by child id. edit then
 * lists the children a unit holds now and, for each requested edit, registers a new child, moves
 * one that is in step to another unit, or changes a note and phone, writing the database and the
 * ledger together. The ids it moved are returned, so the caller can keep the unit direct until
 * those moves have gone up.
 */
#include "CountyEdits.h"

#include "fixtures/CaseWriter.h"
#include "localdb/SqlLiteral.h"
#include "support/SqliteFile.h"
#include "text/SystemClock.h"

namespace casesync::soak {

namespace {

// Each unit gets its own generator, seeded by its index and coded with the unit, numbering from
// Hierarchy::kFirstNewCase; no new child is vaccinated elsewhere, lacks a sex or arrives already
// moved, since moves come only from edit.
fixtures::CaseGeneratorOptions newChildOptions(const std::string& unit, std::size_t u) {
  fixtures::CaseGeneratorOptions o;
  o.seed = 4242 + u;
  o.unitCode = unit;
  o.firstSequence = Hierarchy::kFirstNewCase;
  o.elsewherePercent = 0;
  o.emptySexPercent = 0;
  o.movedPercent = 0;
  return o;
}

std::string now() { return fixtures::dateTimeText(text::SystemClock().now()); }

}  // namespace

CountyEdits::CountyEdits(const std::vector<Hierarchy>& units, std::mt19937_64& random)
    : units_(units), random_(random) {
  // Generators are pushed in the order of units, so newChildren_[u] belongs to units_[u].
  for (std::size_t u = 0; u < units.size(); ++u) newChildren_.emplace_back(newChildOptions(units[u].unit, u));
}

void CountyEdits::load() {
  for (const auto& unit : units_) {
    auto local = testsupport::openSqliteFile(unit.localDb());
    // Every row is recorded, whatever its letter; an id present in more than one database keeps
    // the values of the last unit read.
    auto rows = local->query("select 儿童内码, 备注, 家庭电话, 现位置 from Child");
    while (rows->next()) ledger_[rows->text(0)] = {rows->text(1), rows->text(2), rows->text(3)};
  }
}

std::vector<std::string> CountyEdits::edit(std::size_t u, std::size_t count, int round, bool mayMove,
                                           CountyEditCounts& counts) {
  const Hierarchy& unit = units_[u];
  const std::string here = fixtures::padUnitCode(unit.unit);
  auto local = testsupport::openSqliteFile(unit.localDb());
  // The children in this unit now, as its own database has them.
  std::vector<std::string> ids;
  std::vector<bool> inStep;
  {
    // Only children whose current location is this unit's padded code and that are not deleted are
    // candidates; inStep marks the "F" ones, the only ones that may move.
    auto rows = local->query("select 儿童内码, 数据状态 from Child where 现位置 = " + localdb::SqlLiteral(here) +
                             " and 数据状态 <> 'D'");
    while (rows->next()) {
      ids.push_back(rows->text(0));
      inStep.push_back(rows->text(1) == "F");
    }
  }
  std::vector<std::string> moved;
  std::uniform_int_distribution<int> percent(0, 99);
  for (std::size_t n = 0; n < count; ++n) {
    const int kind = percent(random_);
    const std::string tag = std::to_string(round) + "-" + std::to_string(u) + "-" + std::to_string(n);
    // kind is uniform over 0 to 99: 90 and above registers a new child, as does an empty candidate
    // list (for example once every child has moved away); 82 to 89 moves when allowed and
    // otherwise changes with "X"; 50 to 81 changes with "X"; below 50 changes with "T".
    if (kind >= 90 || ids.empty()) {
      fixtures::GeneratedCase c = newChildren_[u].next();
      c["备注"] = "新登记 " + tag;
      // Odd n gives "T" and even n gives "X"; upload flag "0" marks a child no server has seen
      // yet.
      c["数据状态"] = std::string(n % 2 ? "T" : "X");
      c["上传标志"] = "0";
      c["修改日期"] = now();
      fixtures::insertCase(*local, c);
      ledger_[c.text("儿童内码")] = {c.text("备注"), c.text("家庭电话"), here};
      ++counts.registered;
      continue;
    }
    // A child may be picked more than once in one call; its ledger entry then holds the last
    // values written.
    const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random_);
    const std::string id = ids[pick];
    CountyCase& e = ledger_.at(id);
    // Every few values carry an apostrophe, which every path must keep.
    e.note = "复核 " + tag + (n % 7 == 0 ? " O'Neil" : "");
    // "139" plus eight digits from 10000000 to 99999999; a draw of 0 gives 13910000000.
    e.phone = "139" + std::to_string(10000000 + std::uniform_int_distribution<int>(0, 89999999)(random_));
    // A child in step moves: a record with changes not sent yet stays.
    if (kind >= 82 && mayMove && inStep[pick] && units_.size() > 1) {
      std::size_t to = std::uniform_int_distribution<std::size_t>(0, units_.size() - 2)(random_);
      // Draws among the other units and skips u: with 4 units and u = 1, draws 0, 1, 2 become 0,
      // 2, 3.
      if (to >= u) ++to;
      e.location = fixtures::padUnitCode(units_[to].unit);
      local->execute("update Child set 现位置 = ?, 备注 = ?, 家庭电话 = ?, 数据状态 = 'T', 修改日期 = ? where 儿童内码 = ?",
                     {e.location, e.note, e.phone, now(), id});
      moved.push_back(id);
      // The moved child leaves the candidate lists, so no later edit in this call touches a child
      // that is no longer in this unit.
      ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(pick));
      inStep.erase(inStep.begin() + static_cast<std::ptrdiff_t>(pick));
      ++counts.moved;
      continue;
    }
    local->execute("update Child set 备注 = ?, 家庭电话 = ?, 数据状态 = ?, 修改日期 = ? where 儿童内码 = ?",
                   {e.note, e.phone, std::string(kind >= 50 ? "X" : "T"), now(), id});
    // A changed child holds unsent changes, so a later pick in this call cannot move it.
    inStep[pick] = false;
    ++counts.changed;
  }
  return moved;
}

}  // namespace casesync::soak
