// The server recognises every command the plug-in builds, with the plug-in's
// own builders, and takes out exactly the values the plug-in put in; a
// command changed in the plug-in without the server learning it fails here.
// Anything else is refused.
#include <gtest/gtest.h>

#include "CommandShapes.h"
#include "RequestError.h"
#include "appserver/AppSrvStatements.h"
#include "status/DepartmentListCommand.h"

namespace casesync::testing {
namespace {

using namespace appserver;

// Each row builds a command with the plug-in's own builder and checks that the recogniser returns
// its values whole. The ids holding quotes and SQL-like text must come back as plain values, not
// be read as syntax.
TEST(CommandShapes, DownloadPagesOfEveryUnitCodeLength) {
  struct Case {
    bool longCode;
    const char* padded;
    const char* pattern;
    const char* last;
    const char* prefix;
  };
  // For long codes the expected prefix is the first eight characters of the padded code, even when
  // the pattern is longer (second row). For short codes it is the pattern without its trailing %.
  const Case cases[] = {
      {true, "3201020100", "32010201%", "", "32010201"},
      {true, "3201020101", "3201020101%", "320102010100000042", "32010201"},
      {false, "3201000000", "320100%", "", "320100"},
      {false, "3201000000", "3201%", "1'; DELETE CHILD; --", "3201"},
      {true, "O'Unit0100", "O'Unit01%", "", "O'Unit01"},
  };
  for (const auto& c : cases) {
    const std::string command = downloadPageCommand(c.longCode, c.padded, c.pattern, "2024-05-29 09:30:00", c.last);
    const DownloadPage page = recogniseDownloadPage(command);
    EXPECT_EQ(page.locationPrefix, c.prefix) << command;
    EXPECT_EQ(page.after, "2024-05-29 09:30:00");
    EXPECT_EQ(page.lastId.value_or(""), c.last);
    // An empty last id must come back as no value at all, not as an empty text.
    EXPECT_EQ(page.lastId.has_value(), *c.last != '\0');
  }
}

TEST(CommandShapes, UploadCommandsCarryTheirValues) {
  // Only checks that the plug-in's field list is accepted; a refusal would throw and fail the
  // test.
  recogniseChildFieldList(ServerChildFields);

  const std::string ids = (idListEntry("3") + idListEntry("2") + idListEntry("O'1")).substr(1);
  const BatchVerification v = recogniseBatchVerification(verifyQuery("2024-06-01 09:30:00", ids, "O'Unit0100"));
  EXPECT_EQ(v.uploadTime, "2024-06-01 09:30:00");
  EXPECT_EQ(v.currentLocation.value_or(""), "O'Unit0100");
  EXPECT_EQ(v.ids, (std::vector<std::string>{"3", "2", "O'1"}));
  // The verification of earlier plug-ins, which name no unit, is still understood.
  const BatchVerification older = recogniseBatchVerification(
      "SELECT 儿童内码 FROM Child WHERE 上传时间 = '2024-06-01 09:30:00' AND 儿童内码 IN (" + ids + ")");
  EXPECT_FALSE(older.currentLocation.has_value());
  EXPECT_EQ(older.ids, v.ids);

  // Deleting the same list gives back the same ids, and a lone quoted id comes back without its
  // quotes.
  EXPECT_EQ(recogniseBatchDelete(deleteBatchStatement(ids)).ids, v.ids);
  EXPECT_EQ(recogniseBatchDelete(deleteBatchStatement("'1'")).ids, std::vector<std::string>{"1"});

  // The transfer count goes in as the number 100 and comes out as the text "100".
  const DepartmentBlock block = recogniseDepartmentBlock(departmentBlock("O'Unit01", 100));
  EXPECT_EQ(block.unitCode, "O'Unit01");
  EXPECT_EQ(block.transfer, "100");
}

TEST(CommandShapes, TransferStatusListsWithEveryFilter) {
  // Six combinations are covered: the three items, each with and without a day limit. Item 0
  // expects no state filter, 1 expects T and 2 expects F.
  for (int item : {0, 1, 2})
    for (std::optional<int> days : {std::optional<int>(), std::optional<int>(30)}) {
      const std::string command = status::departmentListCommand("3201", item, days);
      const DepartmentList list = recogniseDepartmentList(command);
      EXPECT_EQ(list.codePrefix, "3201") << command;
      EXPECT_EQ(list.state.value_or(""), item == 0 ? "" : item == 1 ? "T" : "F") << command;
      EXPECT_EQ(list.minDays, days ? std::optional<std::int64_t>(*days) : std::nullopt) << command;
    }
}

// Every case must throw RequestError with status 403. A case that returns normally is reported as
// accepted, and any other exception type escapes the try and fails the test.
TEST(CommandShapes, AnythingElseIsRefused) {
  const std::string page = downloadPageCommand(true, "3201020100", "32010201%", "2024-05-29 09:30:00", "");
  struct Case {
    const char* what;
    std::string command;
    DownloadPage (*page)(std::string_view) = nullptr;
    BatchDelete (*del)(std::string_view) = nullptr;
  };
  const std::string del = deleteBatchStatement("'1','2'");
  // Each case sets only the recogniser it targets and leaves the other pointer null; the loop
  // picks which one to call by that.
  const Case cases[] = {
      {"another table", "SELECT * FROM (SELECT * FROM Users) WHERE rownum<=100", recogniseDownloadPage},
      {"a plain select", "SELECT * FROM Child", recogniseDownloadPage},
      {"a wildcard inside the code", downloadPageCommand(false, "", "%32%", "2024", ""), recogniseDownloadPage},
      {"a stacked statement", page + "; DELETE CHILD", recogniseDownloadPage},
      {"a comment", page + " -- more", recogniseDownloadPage},
      {"a block comment", "SELECT * FROM /**/ " + page.substr(14), recogniseDownloadPage},
      {"a union", page + " UNION SELECT * FROM Child", recogniseDownloadPage},
      {"an unterminated quote", page.substr(0, page.find("'") + 3), recogniseDownloadPage},
      {"a delete of everything", "DELETE FROM Child", nullptr, recogniseBatchDelete},
      {"an extra condition", del.substr(0, del.size() - 1) + ") OR 1=1", nullptr, recogniseBatchDelete},
      {"a stacked delete", del + "; DELETE CHILD WHERE 1=1", nullptr, recogniseBatchDelete},
      {"an empty id list", deleteBatchStatement(""), nullptr, recogniseBatchDelete},
      {"an unquoted id", "DELETE CHILD WHERE 儿童内码 IN(1)", nullptr, recogniseBatchDelete},
  };
  for (const auto& c : cases) {
    try {
      if (c.page) c.page(c.command);
      else c.del(c.command);
      ADD_FAILURE() << c.what << " was accepted: " << c.command;
    } catch (const RequestError& e) {
      EXPECT_EQ(e.status(), 403) << c.what;
    }
  }
  EXPECT_THROW(recogniseDepartmentBlock(departmentBlock("3201", 1) + " DELETE CHILD;"), RequestError);
  // The block's unit code must be one code, not two.
  std::string mixed = departmentBlock("3201", 1);
  // rfind swaps the last quoted '3201' (six characters with its quotes) for '3202', so the block
  // names two different unit codes.
  mixed.replace(mixed.rfind("'3201'"), 6, "'3202'");
  EXPECT_THROW(recogniseDepartmentBlock(mixed), RequestError);
  EXPECT_THROW(recogniseDepartmentList("Select * from Department order by 现在编码"), RequestError);
  // A command that begins as the plug-in's own but has a column list appended must still be
  // refused.
  EXPECT_THROW(recogniseDepartmentList(status::departmentListCommand("32", 0, 5) + ", 基本编码"), RequestError);
  EXPECT_THROW(recogniseChildFieldList("SELECT * FROM Child WHERE 1=1"), RequestError);
  // Unlike the older form accepted above, this selects every column rather than the id alone, so
  // it is refused.
  EXPECT_THROW(recogniseBatchVerification("SELECT * FROM Child WHERE 上传时间 = '1' AND 儿童内码 IN ('1')"),
               RequestError);
}

}  // namespace
}  // namespace casesync::testing
