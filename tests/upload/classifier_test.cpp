/*
 * Checks the upload's error classification table-style: for a delete or a write, the first error
 * record of the provider's list decides whether the upload ignores it, stops with a message line,
 * or fails only the case. A separate test confirms that the connection-failure lookup scans the
 * whole list.
 */
#include <gtest/gtest.h>

#include "upload/FailureClassifier.h"

namespace casesync::upload {
namespace {

using Kind = UploadFailure::Kind;

TEST(FailureClassifier, FirstRecordDecidesForDeleteAndWrite) {
  struct Case {
    bool isDelete;
    std::vector<db::ErrorRecord> errors;
    Kind kind;
    std::string line;
  };
  const db::ErrorRecord lost{"08S01", "link down", 11};
  const db::ErrorRecord noTable{"S0002", "no Child", 208};
  const db::ErrorRecord columns{"21S01", "column count", 213};
  const db::ErrorRecord syntax{"42000", "syntax", 102};
  // Empty delete list is ignored, empty write list fails the case. Connection states (08…) stop
  // both. For writes, a missing table or syntax error only fails the case. Where a syntax error
  // comes before a lost link, the first record still decides.
  const Case cases[] = {
      {true, {}, Kind::Ignore, ""},
      {true, {lost}, Kind::Stop, "  无法连接服务器,退出上传,出错描述:link down"},
      {true, {noTable}, Kind::Stop, "  服务器不存在Child表,退出上传,出错描述:no Child"},
      {true, {syntax, lost}, Kind::Stop, "  上传出错,退出上传,出错描述:syntax"},
      {true, {columns}, Kind::Stop, "  上传出错,退出上传,出错描述:column count"},
      {false, {}, Kind::FailedCase, ""},
      {false, {lost}, Kind::Stop, "  无法连接服务器,退出上传,出错描述:link down"},
      {false, {{"08001", "refused", 17}}, Kind::Stop, "  无法连接服务器,退出上传,出错描述:refused"},
      {false, {columns}, Kind::Stop, "  服务器与本地的数据库字段不一致,出错描述:column count"},
      {false, {noTable}, Kind::FailedCase, ""},
      {false, {syntax, lost}, Kind::FailedCase, ""},
  };
  for (const auto& c : cases) {
    UploadFailure f = c.isDelete ? classifyDeleteFailure(c.errors) : classifyWriteFailure(c.errors);
    EXPECT_EQ(f.kind, c.kind) << (c.isDelete ? "delete " : "write ") << c.line;
    EXPECT_EQ(f.line, c.line);
  }
}

// The lookup finds the link failure even in second place and returns null when no record carries a
// connection state.
TEST(FailureClassifier, ConnectionFailureIsFoundAnywhereInTheList) {
  std::vector<db::ErrorRecord> errors{{"42000", "syntax", 1}, {"08S01", "gone", 2}};
  ASSERT_NE(findConnectionFailure(errors), nullptr);
  EXPECT_EQ(findConnectionFailure(errors)->description, "gone");
  EXPECT_EQ(findConnectionFailure({{"42000", "x", 1}}), nullptr);
}

}  // namespace
}  // namespace casesync::upload
