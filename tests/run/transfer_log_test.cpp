// "LogDataTrans.log": GBK, CR LF, replaced by each save.
#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"
#include "text/Gbk.h"
#include "run/TransferLog.h"

namespace casesync::run {
namespace {

// Reads the file back as raw bytes, so the GBK bytes and the CR LF endings are compared exactly,
// with no text-mode translation.
std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(TransferLog, SaveReplacesTheFileWithGbkLinesEndedByCrLf) {
  testsupport::TempDir dir("transferlog");
  const auto file = dir.file(TransferLog::kFileName);
  TransferLog log;
  log.add("2024-06-01 09:30:15  本地个案被覆盖: 王小明");
  log.add("");
  log.add("\U0001F600 has no GBK form");
  ASSERT_TRUE(log.save(file));
  // The empty entry still yields its own CR LF, and the emoji, which has no GBK form, becomes a
  // single "?".
  EXPECT_EQ(bytesOf(file), text::utf8ToGbk("2024-06-01 09:30:15  本地个案被覆盖: 王小明") + "\r\n\r\n? has no GBK form\r\n");
  // A successful save empties the in-memory lines.
  EXPECT_TRUE(log.lines().empty());

  log.add("second");
  ASSERT_TRUE(log.save(file));
  // The second save overwrites the file rather than appending to it.
  EXPECT_EQ(bytesOf(file), "second\r\n");

  // A missing target folder makes save return false.
  EXPECT_FALSE(log.save(dir.path() / "no" / "such" / "folder" / TransferLog::kFileName));
}

}  // namespace
}  // namespace casesync::run
