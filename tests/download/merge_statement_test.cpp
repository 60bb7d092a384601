// The statement that writes one server case locally, checked character for
// character on a small hand-made row: the few columns that are not copied as
// plain literals are where the faults hide.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "download/DownloadMerge.h"

namespace casesync::download {
namespace {

// One server row held in memory; null is std::nullopt.
class RowCursor : public db::Cursor {
 public:
  // Holds a single in-memory row. The cols and row vectors must match in length, because every
  // accessor indexes row_ by column position.
  RowCursor(std::vector<db::ColumnInfo> cols, std::vector<std::optional<std::string>> row)
      : cols_(std::move(cols)), row_(std::move(row)) {}
  const std::vector<db::ColumnInfo>& columns() const override { return cols_; }
  // Always reports no further row, so only the one held row is ever read.
  bool next() override { return false; }
  bool isNull(std::size_t i) const override { return !row_[i]; }
  // A null column reads as empty text, so integer() or real() on a null column throws from
  // std::stoll or std::stod.
  std::string text(std::size_t i) const override { return row_[i].value_or(""); }
  std::int64_t integer(std::size_t i) const override { return std::stoll(text(i)); }
  double real(std::size_t i) const override { return std::stod(text(i)); }
  // Only the exact text "1" is true; "0", null and any other text read as false.
  bool boolean(std::size_t i) const override { return text(i) == "1"; }
  // A null column yields a default-constructed db::Value; a present one carries its text.
  db::Value value(std::size_t i) const override { return row_[i] ? db::Value(*row_[i]) : db::Value(); }
  using db::Cursor::boolean;
  using db::Cursor::isNull;
  using db::Cursor::text;

 private:
  std::vector<db::ColumnInfo> cols_;
  std::vector<std::optional<std::string>> row_;
};

using T = db::ColumnType;
// The order here is the server's column order, which the insert form follows. 选择 (Boolean) and the
// two DateTime columns are the ones the expected statements do not write as plain quoted text.
const std::vector<db::ColumnInfo> kColumns = {
    {"儿童内码", T::Text},  {"儿童编码", T::Text}, {"接种疫苗", T::Text}, {"原位置", T::Text},
    {"现位置", T::Text},    {"异地接种", T::Text}, {"在册情况", T::Text}, {"唯一码", T::Text},
    {"选择", T::Boolean},   {"上传时间", T::DateTime}, {"出生日期", T::DateTime}, {"备注", T::Text},
};

// 儿童内码 is fixed at 1001 and 现位置 at 3201020300, and 出生日期 is always null. The note holds two
// apostrophes, so every statement exercises quote doubling.
RowCursor serverRow(std::optional<std::string> selected, std::optional<std::string> uploadTime,
                    std::string registration = "A", std::string formerPlace = "3201020300") {
  return RowCursor(kColumns, {"1001", "320102200101010011", "0102", formerPlace, "3201020300", "1", registration, "",
                              selected, uploadTime, std::nullopt, "O'Brien's note"});
}

// A LocalCase with exists set, so mergeStatement produces the update form instead of the insert.
LocalCase existing() {
  LocalCase c;
  c.exists = true;
  return c;
}

TEST(MergeStatement, UpdateAndInsertForms) {
  struct Case {
    const char* what;
    RowCursor row;
    bool exists;
    const char* expected;
  };
  // Upload time differs by form: 2024-03-05 14:07:09.250 becomes '2024-03-05 14:07' in an update,
  // a null one drops the column from the update, and an insert keeps it whole.
  const Case cases[] = {
      {"update: upload time to the minute, 选择 as a bare number, a missing date as NULL",
       serverRow("1", "2024-03-05 14:07:09.250"), true,
       "update child set 儿童内码='1001',儿童编码='320102200101010011',接种疫苗='0102',原位置='3201020300',"
       "现位置='3201020300',异地接种='1',在册情况='A',唯一码='',选择=1,上传时间='2024-03-05 14:07',出生日期=NULL,"
       "备注='O''Brien''s note' where 儿童内码='1001'"},
      {"update: an empty upload time keeps the local one; a null 选择 is 0", serverRow(std::nullopt, std::nullopt),
       true,
       "update child set 儿童内码='1001',儿童编码='320102200101010011',接种疫苗='0102',原位置='3201020300',"
       "现位置='3201020300',异地接种='1',在册情况='A',唯一码='',选择=0,出生日期=NULL,"
       "备注='O''Brien''s note' where 儿童内码='1001'"},
      {"insert: every column in the server's order, the upload time whole", serverRow("0", "2024-03-05 14:07:09.250"),
       false,
       "insert into child values('1001','320102200101010011','0102','3201020300','3201020300','1','A','',0,"
       "'2024-03-05 14:07:09.250',NULL,'O''Brien''s note')"},
  };
  for (const auto& c : cases) {
    const ServerCaseColumns cols(c.row);
    LocalCase local;
    local.exists = c.exists;
    EXPECT_EQ(mergeStatement(c.row, cols, local, isMovedOut(c.row, cols)), c.expected) << c.what;
  }
}

TEST(MergeStatement, MovedOutChildIsKeptAsW) {
  struct Case {
    std::string registration, formerPlace;
    bool movedOut;
  };
  // Only D with 原位置 3201020100, unlike 现位置 3201020300, counts as moved out. D with 原位置 equal to
  // 现位置, or A with a different 原位置, does not.
  for (const auto& c : {Case{"D", "3201020100", true}, Case{"D", "3201020300", false}, Case{"A", "3201020100", false}}) {
    auto row = serverRow("0", "", c.registration, c.formerPlace);
    const ServerCaseColumns cols(row);
    ASSERT_EQ(isMovedOut(row, cols), c.movedOut) << c.registration << " " << c.formerPlace;
    const std::string update = mergeStatement(row, cols, existing(), c.movedOut);
    const std::string insert = mergeStatement(row, cols, LocalCase{}, c.movedOut);
    if (c.movedOut) {
      EXPECT_NE(update.find(",在册情况='W',"), std::string::npos) << update;
      // In the insert the W sits positionally between 异地接种 '1' and 唯一码 ''.
      EXPECT_NE(insert.find(",'1','W','',"), std::string::npos) << insert;
    } else {
      EXPECT_NE(update.find(",在册情况='" + c.registration + "',"), std::string::npos) << update;
    }
  }
}

TEST(MergeStatement, HostileIdentifierStaysInsideItsLiterals) {
  // The identifier carries a quote-injection text; every other column is plain or empty.
  RowCursor row(kColumns, {"1' or '1'='1", "c", "", "", "", "", "", "", "0", "", "", ""});
  const ServerCaseColumns cols(row);
  EXPECT_EQ(localCaseLookupSql(row.text(cols.id)), "select * from Child where 儿童内码='1'' or ''1''=''1'");
  const std::string where = " where 儿童内码='1'' or ''1''=''1'";
  const std::string update = mergeStatement(row, cols, existing(), false);
  // Guards the substr below, which would throw if the update were shorter than the expected
  // suffix.
  ASSERT_GE(update.size(), where.size());
  EXPECT_EQ(update.substr(update.size() - where.size()), where);
}

}  // namespace
}  // namespace casesync::download
