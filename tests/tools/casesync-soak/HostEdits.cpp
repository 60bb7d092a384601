#include "HostEdits.h"

#include "Hierarchy.h"
#include "db/RowEditor.h"
#include "fixtures/CaseWriter.h"
#include "localdb/SqlLiteral.h"
#include "text/SystemClock.h"

namespace casesync::soak {

namespace {

fixtures::CaseGeneratorOptions newChildOptions() {
  fixtures::CaseGeneratorOptions o;
  o.seed = 4242;
  o.unitCode = Hierarchy::kUnit;
  o.firstSequence = Hierarchy::kFirstNewCase;
  o.elsewherePercent = 0;
  o.emptySexPercent = 0;
  return o;
}

}  // namespace

HostEdits::HostEdits(CaseLedger& ledger, std::mt19937_64& random)
    : ledger_(ledger), random_(random), newChildren_(newChildOptions()) {}

std::string HostEdits::now() const { return fixtures::dateTimeText(text::SystemClock().now()); }

EditCounts HostEdits::edit(db::Connection& local, std::size_t count, int round) {
  EditCounts counts;
  std::uniform_int_distribution<int> percent(0, 99);
  for (std::size_t n = 0; n < count; ++n) {
    const int kind = percent(random_);
    if (kind >= 90) {
      registerChild(local, round, n);
      ++counts.registered;
      continue;
    }
    // A deleted record stays deleted: the host edits only live ones.
    std::string id;
    for (int tries = 0; tries < 50 && id.empty(); ++tries) {
      const std::string& candidate = ledger_.pick(random_);
      if (ledger_.cases().at(candidate).letter != 'D') id = candidate;
    }
    if (id.empty()) continue;
    if (kind >= 78 && remove(local, id)) {
      ++counts.deleted;
    } else if (kind >= 60) {
      if (change(local, id, 'X', round, n)) ++counts.rewritten;
    } else {
      if (change(local, id, 'T', round, n)) ++counts.changed;
    }
  }
  return counts;
}

bool HostEdits::change(db::Connection& local, const std::string& id, char letter, int round, std::size_t n) {
  // Every few values carry an apostrophe, which every path must keep.
  const std::string note = "复核 " + std::to_string(round) + "-" + std::to_string(n) + (n % 7 == 0 ? " O'Neil" : "");
  const std::string phone = "139" + std::to_string(10000000 + std::uniform_int_distribution<int>(0, 89999999)(random_));
  // A case of the unit that only the server has so far (the download has
  // not brought it yet) is not the host's to edit.
  if (local.execute("update Child set 备注 = ?, 家庭电话 = ?, 数据状态 = ?, 修改日期 = ? where 儿童内码 = ?",
                    {note, phone, std::string(1, letter), now(), id}) == 0)
    return false;
  ExpectedCase& c = ledger_.cases().at(id);
  c.note = note;
  c.phone = phone;
  c.letter = letter;
  return true;
}

bool HostEdits::remove(db::Connection& local, const std::string& id) {
  // Only a case the server has (in step, marked uploaded) is deleted; a case
  // still waiting for its first upload is the host's to drop, not to send.
  auto row = local.query("select 数据状态, 上传标志 from Child where 儿童内码 = " + localdb::SqlLiteral(id));
  if (!row->next() || row->text(0) != "F" || row->text(1) != "1") return false;
  local.execute("update Child set 数据状态 = 'D', 修改日期 = ? where 儿童内码 = ?", {now(), id});
  ledger_.cases().at(id).letter = 'D';
  return true;
}

void HostEdits::registerChild(db::Connection& local, int round, std::size_t n) {
  fixtures::GeneratedCase c = newChildren_.next();
  const char letter = n % 2 ? 'T' : 'X';
  ExpectedCase e{"新登记 " + std::to_string(round) + "-" + std::to_string(n), c.text("家庭电话"), letter, false};
  c["备注"] = e.note;
  c["数据状态"] = std::string(1, letter);
  c["上传标志"] = "0";
  c["修改日期"] = now();
  fixtures::insertCase(local, c);
  ledger_.add(c.text("儿童内码"), std::move(e));
}

}  // namespace casesync::soak
