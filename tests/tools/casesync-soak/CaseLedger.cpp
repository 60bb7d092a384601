/*
 * Keeps the expected state of every case the soak knows about: load fills it from the local
 * database and then the server's cases for the unit, and pick draws a random known id.
 */
#include "CaseLedger.h"

#include "localdb/SqlLiteral.h"

namespace casesync::soak {

void CaseLedger::add(const std::string& id, ExpectedCase c) {
  // The first entry for an id wins; ids_ grows only for new ids, so it holds each id once, in
  // first-seen order.
  if (cases_.emplace(id, std::move(c)).second) ids_.push_back(id);
}

const std::string& CaseLedger::pick(std::mt19937_64& random) const {
  // Uniform over the distinct ids; expects at least one id.
  return ids_[std::uniform_int_distribution<std::size_t>(0, ids_.size() - 1)(random)];
}

void CaseLedger::load(db::Connection& local, db::Connection& server, const std::string& paddedUnitCode) {
  auto rows = local.query("select 儿童内码, 备注, 家庭电话, 数据状态, 上传标志 from Child");
  while (rows->next()) {
    ExpectedCase c{rows->text(1), rows->text(2), 'F', false};
    const std::string letter = rows->text(3);
    // An empty status column counts as 'F'.
    c.letter = letter.empty() ? 'F' : letter[0];
    // A deleted case counts as never sent unless its upload flag is "1".
    c.neverSent = c.letter == 'D' && rows->text(4) != "1";
    add(rows->text(0), std::move(c));
  }
  auto incoming =
      server.query("select 儿童内码, 备注, 家庭电话 from Child where 现位置 = " + localdb::SqlLiteral(paddedUnitCode));
  while (incoming->next()) add(incoming->text(0), {incoming->text(1), incoming->text(2), 'F', false});
}

}  // namespace casesync::soak
