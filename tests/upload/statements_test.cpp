// The statements that write one case to the server, checked character for
// character on a small column layout.
#include <gtest/gtest.h>

#include "upload/CaseRecord.h"
#include "upload/PendingCases.h"
#include "upload/UploadBookkeeping.h"
#include "upload/UploadStatements.h"

namespace casesync::upload {
namespace {

// The upload writes this text into 上传时间 in place of the case's own value, as the expected
// statements show.
const char* kStamp = "2024-05-06 07:08:09.010";

// 选择 is the only Boolean column. The statements send it as a bare 0 or 1, never as a quoted text.
std::vector<db::ColumnInfo> columns() {
  std::vector<db::ColumnInfo> c;
  for (const char* n : {"儿童内码", "儿童编码", "儿童姓名", "出生日期", "数据状态", "上传标志", "上传时间", "选择",
                        "全程服务内容", "异地接种", "免疫卡属性", "儿童区域划分", "接种疫苗", "登记医生", "备注"})
    c.push_back({n, n == std::string("选择") ? db::ColumnType::Boolean : db::ColumnType::Text});
  return c;
}

// The values follow the order of columns() one by one, and the letter sits in 数据状态. The id keeps a
// trailing space: inserts send it unchanged, while WHERE clauses send it trimmed to '0001'.
CaseRecord record(std::string letter, std::string elsewhere = "0", std::string area = "",
                  std::string id = "0001 ") {
  CaseRecord r;
  // The quote in 李'四 and O'Brien must come out doubled, and the CR LF must pass through inside the
  // literal unchanged.
  r.text = {id,   "320101202001020001", "张三", "2020-01-02", letter, "1", "old stamp", "1",
            "x",  elsewhere, "", area, "A1B2", "李'四\r\n", "O'Brien"};
  r.selected = false;
  return r;
}

class UploadStatementsTest : public ::testing::Test {
 protected:
  CaseLayout layout{columns()};
  UploadStatements statements{kStamp, "3201010000"};
};

// T is sent as F, 上传时间 takes kStamp, 选择 is 0 because selected is false, and 全程服务内容 takes the unit
// code given to UploadStatements.
TEST_F(UploadStatementsTest, InsertCarriesEveryColumnWithStampUnitAndLetterF) {
  EXPECT_EQ(statements.insertStatement(layout, record("T")),
            "insert into child values('0001 ','320101202001020001','张三','2020-01-02','F','1',"
            "'2024-05-06 07:08:09.010',0,'3201010000','0','','','A1B2','李''四\r\n','O''Brien')");
}

TEST_F(UploadStatementsTest, UpdateCarriesTheLetterOfADeletionAndFOtherwise) {
  const std::string body =
      "儿童内码='0001 ',儿童编码='320101202001020001',儿童姓名='张三',出生日期='2020-01-02',数据状态='%',"
      "上传标志='1',上传时间='2024-05-06 07:08:09.010',选择=1,全程服务内容='3201010000',异地接种='0',"
      "免疫卡属性='',儿童区域划分='',接种疫苗='A1B2',登记医生='李''四\r\n',备注='O''Brien'";
  // D keeps its letter on the server, while T and X are both sent as F.
  for (auto [letter, sent] : {std::pair{"T", "F"}, {"D", "D"}, {"X", "F"}}) {
    auto r = record(letter);
    r.selected = true;
    std::string expected = "update child set " + body + " where 儿童内码='0001'";
    expected.replace(expected.find('%'), 1, sent);
    EXPECT_EQ(statements.updateStatement(layout, r, false), expected) << letter;
  }
}

TEST_F(UploadStatementsTest, RestrictedUpdateSendsOnlyTheVaccinationSet) {
  // A restricted update sends only 上传标志, 上传时间, 异地接种, 接种疫苗 and 登记医生, and leaves the other columns
  // as the server has them.
  EXPECT_EQ(statements.updateStatement(layout, record("T", "1", "BBB"), true),
            "update child set 上传标志='1',上传时间='2024-05-06 07:08:09.010',异地接种='1',接种疫苗='A1B2',"
            "登记医生='李''四\r\n' where 儿童内码='0001'");
}

TEST_F(UploadStatementsTest, IdentifiersNeverLeaveTheirLiteral) {
  // Once its quote is doubled, this text stays one literal, so the whole text is compared as a
  // value rather than run.
  const std::string hostile = "7'; delete from child; --";
  const std::string quoted = "'7''; delete from child; --'";
  auto r = record("T", "0", "", hostile);
  const std::string update = statements.updateStatement(layout, r, false);
  EXPECT_EQ(update.substr(update.rfind(" where ")), " where 儿童内码=" + quoted);
  EXPECT_EQ(UploadStatements::deleteStatement(hostile), "delete from child where 儿童内码=" + quoted);
  EXPECT_EQ(UploadBookkeeping::markStatement(hostile),
            "update Child set 上传标志='1',数据状态='F' where  儿童内码=" + quoted + " and 数据状态<>'D'");
  EXPECT_EQ(PendingCases::batchQuery(1000, hostile),
            "select top 1000 * from Child where (数据状态 in ('X','T') or (数据状态='D' and 上传标志='1'))  "
            "and 儿童内码>" + quoted + " order by 儿童内码");
}

TEST_F(UploadStatementsTest, DeletionsDoneSparesTheDeletionsThatWereNotSent) {
  // With no ids to spare there is no "not in" clause, so every D case is marked 9.
  EXPECT_EQ(UploadBookkeeping::deletionsDoneStatement({}), "update Child set 上传标志='9' where 数据状态='D'");
  EXPECT_EQ(UploadBookkeeping::deletionsDoneStatement({"0002", "O'3"}),
            "update Child set 上传标志='9' where 数据状态='D' and 儿童内码 not in ('0002','O''3')");
}

TEST(CaseLayout, MissingColumnTheUploadAddressesIsAClearError) {
  auto c = columns();
  // Index 4 is 数据状态. The layout must refuse the column list and name this column in its message,
  // with SQL state 42S22.
  c.erase(c.begin() + 4);  // 数据状态
  try {
    CaseLayout layout(c);
    FAIL() << "expected an error";
  } catch (const db::Error& e) {
    EXPECT_EQ(e.sqlState(), "42S22");
    EXPECT_NE(std::string(e.what()).find("数据状态"), std::string::npos);
  }
}

}  // namespace
}  // namespace casesync::upload
