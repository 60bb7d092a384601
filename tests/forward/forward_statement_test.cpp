// The statement that puts one case on a further level, character for
// character: the servers of every level run exactly this text.
#include <gtest/gtest.h>

#include "upload/ForwardStatement.h"

namespace casesync::upload {
namespace {

using db::ColumnType;

// Built once, on the first call, and shared by every case that uses it; the column order here is
// the order of the VALUES list in each expected INSERT.
const ForwardLayout& layout() {
  // 儿童内码 comes first and is the column the WHERE conditions test; the other five give one column
  // of each type the statement treats differently.
  static const ForwardLayout l({{"儿童内码", ColumnType::Text},
                                {"儿童姓名", ColumnType::Text},
                                {"选择", ColumnType::Boolean},
                                {"出生日期", ColumnType::DateTime},
                                {"体重", ColumnType::Integer},
                                {"备注", ColumnType::Text}});
  return l;
}

TEST(ForwardStatement, SetListSkipsBlanksValuesListQuotesAllButMissingTypedValues) {
  struct Case {
    const char* name;
    ForwardCase record;
    std::string expected;
  };
  // Each record gives one optional text per layout column, in layout order. In the first case the
  // null date and the blank 备注 are left out of the SET list, yet appear as NULL and '' in VALUES,
  // and "  42 " becomes the quoted '42' in VALUES.
  const std::vector<Case> cases = {
      {"apostrophes doubled, identifier as read in the conditions, trimmed in the values; a null date is NULL",
       {{" 12 ", "O'Brien ", "1", std::nullopt, "  42 ", "  "}, true},
       "IF (SELECT COUNT(*) FROM Child WHERE 儿童内码 = ' 12 ')>0  BEGIN    UPDATE Child SET 儿童姓名 = 'O''Brien',"
       "选择 = '1',体重= 42 WHERE 儿童内码 = ' 12 ' END ELSE  BEGIN   INSERT INTO Child VALUES('12','O''Brien','1',"
       "NULL,'42','')  END"},
      {"a null or blank number and a blank date are NULL, a null text is ''",
       {{"8", std::nullopt, std::nullopt, " ", std::nullopt, std::nullopt}, false},
       "IF (SELECT COUNT(*) FROM Child WHERE 儿童内码 = '8')>0  BEGIN    UPDATE Child SET 选择 = '0' WHERE 儿童内码 = '8'"
       " END ELSE  BEGIN   INSERT INTO Child VALUES('8','','0',NULL,NULL,'')  END"},
      {"a number column holding no number is quoted, never spliced; a null number is left out",
       {{"7", std::nullopt, "0", "2019-05-01 00:00:00.000", "1;DROP TABLE Child", "x'"}, false},
       "IF (SELECT COUNT(*) FROM Child WHERE 儿童内码 = '7')>0  BEGIN    UPDATE Child SET 选择 = '0',"
       "出生日期 = '2019-05-01 00:00:00.000',体重= '1;DROP TABLE Child',备注 = 'x''' WHERE 儿童内码 = '7' END ELSE  "
       "BEGIN   INSERT INTO Child VALUES('7','','0','2019-05-01 00:00:00.000','1;DROP TABLE Child','x''')  END"},
  };
  // SCOPED_TRACE puts the case name on any failure, because all three cases share one EXPECT_EQ.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(forwardStatement(layout(), c.record), c.expected);
  }
}

// The single column is named 儿童编码, not 儿童内码, so building the layout must throw db::Error.
TEST(ForwardStatement, LayoutNeedsTheCaseIdentifier) {
  EXPECT_THROW(ForwardLayout({{"儿童编码", ColumnType::Text}}), db::Error);
}

}  // namespace
}  // namespace casesync::upload
