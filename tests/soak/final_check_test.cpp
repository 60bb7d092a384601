// The soak's final check finds each kind of damage in an otherwise perfect
// end state: a case missing or stale on a side, extra child_jj rows, a wrong
// letter or flag, a never-sent deletion on the county.
#include <gtest/gtest.h>

#include <functional>

#include "CaseLedger.h"
#include "FinalCheck.h"
#include "Hierarchy.h"
#include "fixtures/CaseGenerator.h"
#include "localdb/SqlLiteral.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace casesync::soak {
namespace {

using localdb::SqlLiteral;

// prepare runs from SetUp and again before each damage, so every damage starts from the same
// perfect end state.
class FinalCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { prepare(); }

  void prepare() {
    // Everything prepare fills is reset first, because it runs several times on one fixture.
    ledger = CaseLedger{};
    sent.clear();
    deleted.clear();
    jjCase.clear();
    h.build(40, 3);
    auto local = testsupport::openSqliteFile(h.localDb());
    {
      auto server = testsupport::openSqliteFile(h.serverDb());
      // The server connection lives only in this block, so it is gone before the local connection
      // attaches the same file as county.
      ledger.load(*local, *server, fixtures::padUnitCode(Hierarchy::kUnit));
    }
    // The end state of a perfect soak: the incoming cases downloaded, every
    // pending case sent and in step, deletions retired with "9", every case
    // on the level, the county holding all but the never-sent deletions.
    local->execute("ATTACH DATABASE " + SqlLiteral(h.serverDb().string()) + " AS county");
    local->execute("ATTACH DATABASE " + SqlLiteral(h.levelDb().string()) + " AS level");
    // The local table first receives every county case, standing in for the incoming cases being
    // downloaded.
    local->execute("INSERT INTO Child SELECT * FROM county.Child");
    // Both CASEs read the old 数据状态, so a 'D' row gets 上传标志 '9' and stays 'D', and every other row
    // gets '1' and 'F'.
    local->execute("UPDATE Child SET 上传标志 = CASE WHEN 数据状态='D' THEN '9' ELSE '1' END, "
                   "数据状态 = CASE WHEN 数据状态='D' THEN 'D' ELSE 'F' END");
    local->execute("DELETE FROM county.Child");
    // The county is rebuilt from the local rows minus the deletions, so retired deletions are
    // absent there.
    local->execute("INSERT INTO county.Child SELECT * FROM Child WHERE NOT (数据状态='D')");
    // The county gets child_jj rows only for cases it now holds.
    local->execute("INSERT INTO county.child_jj SELECT * FROM child_jj WHERE 儿童内码 IN (SELECT 儿童内码 FROM county.Child)");
    local->execute("INSERT INTO level.Child SELECT * FROM Child");
    // Each deletion overwrites `deleted`, so the last one wins. The first non-deleted case with
    // child_jj rows becomes jjCase. Every later case that has been sent overwrites `sent`, so
    // `sent` may also have child_jj rows.
    for (const auto& [id, e] : ledger.cases())
      if (e.letter == 'D') deleted = id;
      else if (jjCase.empty() && hasChildJJ(*local, id)) jjCase = id;
      else if (!e.neverSent) sent = id;
  }

  // Counts the case's child_jj rows in the given connection's main database.
  static bool hasChildJJ(db::Connection& c, const std::string& id) {
    auto r = c.query("SELECT COUNT(*) FROM child_jj WHERE 儿童内码 = " + SqlLiteral(id));
    return r->next() && r->integer(0) > 0;
  }
  // Opens a fresh connection for each single damaging statement.
  void on(const std::filesystem::path& db, const std::string& sql) { testsupport::openSqliteFile(db)->execute(sql); }

  testsupport::TempDir dir{"soak-check"};
  Hierarchy h{dir.path() / "soak"};
  CaseLedger ledger;
  std::string sent, deleted, jjCase;
};

TEST_F(FinalCheckTest, APerfectEndStatePasses) {
  ASSERT_FALSE(sent.empty());
  ASSERT_FALSE(deleted.empty());
  ASSERT_FALSE(jjCase.empty());
  const CheckResult r = checkHierarchy(h, ledger);
  EXPECT_TRUE(r.ok()) << (r.examples.empty() ? "" : r.examples.front());
  // Every ledger case must be counted, not just the ones in one database.
  EXPECT_EQ(r.cases, ledger.cases().size());
}

TEST_F(FinalCheckTest, EachKindOfDamageIsFound) {
  struct Damage {
    const char* what;
    std::function<void()> apply;
    // Pointer to the CheckResult counter that this damage alone must raise to exactly 1.
    std::size_t CheckResult::*counter;
  };
  const std::vector<Damage> damages = {
      {"missing on the county", [&] { on(h.serverDb(), "DELETE FROM Child WHERE 儿童内码=" + SqlLiteral(sent)); },
       &CheckResult::lost},
      {"stale on the level", [&] { on(h.levelDb(), "UPDATE Child SET 备注='old' WHERE 儿童内码=" + SqlLiteral(sent)); },
       &CheckResult::lost},
      {"edit lost locally", [&] { on(h.localDb(), "UPDATE Child SET 家庭电话='1' WHERE 儿童内码=" + SqlLiteral(sent)); },
       &CheckResult::lost},
      {"child_jj rows missing", [&] { on(h.serverDb(), "DELETE FROM child_jj WHERE 儿童内码=" + SqlLiteral(jjCase)); },
       &CheckResult::lost},
      {"child_jj rows twice",
       [&] { on(h.serverDb(), "INSERT INTO child_jj SELECT * FROM child_jj WHERE 儿童内码=" + SqlLiteral(jjCase)); },
       &CheckResult::duplicated},
      {"deletion not retired", [&] { on(h.localDb(), "UPDATE Child SET 上传标志='1' WHERE 儿童内码=" + SqlLiteral(deleted)); },
       &CheckResult::wrongState},
      {"still pending", [&] { on(h.localDb(), "UPDATE Child SET 数据状态='T' WHERE 儿童内码=" + SqlLiteral(sent)); },
       &CheckResult::wrongState},
      {"deletion missing on the level",
       [&] { on(h.levelDb(), "UPDATE Child SET 数据状态='F' WHERE 儿童内码=" + SqlLiteral(deleted)); },
       &CheckResult::wrongState},
      {"a never-sent deletion on the county",
       [&] {
         // The county no longer holds the deleted case, so it is copied from the local row through
         // an attachment.
         auto local = testsupport::openSqliteFile(h.localDb());
         local->execute("ATTACH DATABASE " + SqlLiteral(h.serverDb().string()) + " AS county");
         local->execute("INSERT INTO county.Child SELECT * FROM Child WHERE 儿童内码=" + SqlLiteral(deleted));
       },
       &CheckResult::unexpected},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    // Rebuilds the perfect state, undoing the previous damage.
    prepare();
    d.apply();
    const CheckResult r = checkHierarchy(h, ledger);
    EXPECT_FALSE(r.ok());
    // Exactly 1: one damaged case must not be counted twice or under another counter.
    EXPECT_EQ(r.*d.counter, 1u);
  }
}

}  // namespace
}  // namespace casesync::soak
