// Nothing is lost across faults: the line drops at a sample of statement
// positions of a 200-case upload, the next upload runs clean, and then every
// case is on the server once with its latest data and every local letter and
// flag is right.
#include <gtest/gtest.h>

#include "support/ServerErrors.h"
#include "upload/UploadWorld.h"

namespace casesync::upload::tests {
namespace {

using testsupport::StatementPattern;

constexpr int kCases = 200;

// Columns whose server value the upload sets itself rather than copying.
bool setByUpload(const std::string& column) {
  // 选择 travels as a bare 1 or 0, whatever text the local column holds.
  return column == "上传时间" || column == "全程服务内容" || column == "数据状态" || column == "上传标志" ||
         column == "选择";
}

void expectEverythingSent(UploadWorld& world, const std::vector<std::string>& ids) {
  EXPECT_EQ(world.count(world.local(), "select count(*) from Child where 数据状态 in ('X','T')"), 0);
  EXPECT_EQ(world.count(world.local(), "select count(*) from Child where 数据状态='D' and 上传标志<>'9'"), 0);
  EXPECT_EQ(world.count(world.server(), "select count(*) from Child where 儿童内码 like '1%'"), kCases);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    auto local = world.localCase(ids[i]);
    auto server = world.serverCase(ids[i]);
    ASSERT_TRUE(local && server);
    for (const auto& [column, value] : *local) {
      if (setByUpload(column)) continue;
      EXPECT_EQ((*server)[column], value) << column;
    }
    EXPECT_EQ((*server)["上传时间"], kUploadStamp);
    EXPECT_EQ(world.childJJRows(world.server(), ids[i]), world.childJJRows(world.local(), ids[i]));
  }
}

struct Sweep {
  bool serverSide;
  std::size_t statements;  // how many statements a clean upload sends on that side
};

std::size_t cleanStatementCount(bool serverSide) {
  UploadWorld world("upload-count");
  world.addPendingCases(kCases);
  UploadRun run(world, 64);
  run.upload();
  return serverSide ? run.serverStatements().statements().size() : run.localStatements().statements().size();
}

// A case marked sent locally ("F", or a "D" case's flag "9") is on the server.
void expectNothingMarkedThatTheServerLacks(UploadWorld& world, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    const Row local = *world.localCase(id);
    if (local.at("数据状态") == "F" || local.at("上传标志") == "9") {
      EXPECT_TRUE(world.serverCase(id)) << id;
    }
  }
}

// The server line drops and either comes back when KVServer connects again,
// or stays down for the rest of the run; the local line drops for good.
TEST(UploadFaults, LostLineAtAnyStatementLosesNothingOnceTheNextUploadRan) {
  struct Side {
    bool serverSide;
    Redial redial;
  };
  for (const Side side : {Side{true, Redial::Reaches}, Side{true, Redial::Fails}, Side{false, Redial::Reaches}}) {
    const bool serverSide = side.serverSide;
    const std::size_t n = cleanStatementCount(serverSide);
    ASSERT_GT(n, static_cast<std::size_t>(kCases));
    for (std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{3}, n / 7, n / 3, n / 2 + 1, (2 * n) / 3,
                          n - 2, n - 1, n}) {
      SCOPED_TRACE((serverSide ? "server statement " : "local statement ") + std::to_string(k) + " of " +
                   std::to_string(n) + (side.redial == Redial::Fails ? ", line stays down" : ""));
      UploadWorld world("upload-fault");
      const auto ids = world.addPendingCases(kCases);
      {
        UploadRun broken(world, 64, kUnitCode, side.redial);
        auto& faults = serverSide ? broken.serverFaults() : broken.localFaults();
        faults.loseConnectionAt(StatementPattern::any(), static_cast<int>(k));
        broken.upload();
        ASSERT_EQ(faults.faultsInjected(), 1);
      }
      expectNothingMarkedThatTheServerLacks(world, ids);
      UploadRun clean(world, 64);
      clean.upload();
      expectEverythingSent(world, ids);
    }
  }
}

}  // namespace
}  // namespace casesync::upload::tests
