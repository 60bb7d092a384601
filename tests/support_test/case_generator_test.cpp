/*
 * Checks the case generator's output. Output must be repeatable for a given seed and each case
 * consistent across its columns and child_jj rows. The rare values other tests rely on must
 * appear, and unit codes that cannot form a numeric identifier must be refused at construction.
 * Consistency is checked over thousands of cases so the seldom-taken branches are reached.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <set>

#include "fixtures/CaseGenerator.h"
#include "fixtures/ChildColumns.h"

namespace casesync::fixtures {
namespace {

// Splits on CR LF and expects the text to end with one. So "a\r\nb\r\n" gives {"a","b"}, an empty
// text gives zero pieces (a case with no doses), and a trailing piece without CR LF is left out
// and reported as a failure.
std::vector<std::string> splitCrLf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    out.push_back(text.substr(start, at - start));
  EXPECT_EQ(start, text.size()) << "every per-dose line ends with CR LF: " << text;
  return out;
}

TEST(CaseGenerator, SameSeedGivesTheSameCasesAndAnotherSeedOthers) {
  CaseGeneratorOptions options;
  auto first = CaseGenerator(options).generate(300);
  auto again = CaseGenerator(options).generate(300);
  // Only the seed changes; firstSequence stays the same, so the identifiers compared below still
  // agree.
  options.seed += 1;
  auto other = CaseGenerator(options).generate(300);

  std::size_t differing = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(first[i].child, again[i].child) << "case " << i;
    ASSERT_EQ(first[i].childJJ, again[i].childJJ) << "case " << i;
    differing += first[i].child != other[i].child;
  }
  // More than 290 of 300 cases must differ, so a seed that hardly changes the output fails.
  EXPECT_GT(differing, 290u);
  // Identifiers follow the sequence, not the seed, so other seeds keep them unique per range.
  EXPECT_EQ(first[0].text("儿童内码"), other[0].text("儿童内码"));
}

// The properties every case must have, checked over enough cases that the
// rarer branches (moves, elsewhere vaccinations, apostrophes) are all taken.
TEST(CaseGenerator, EveryCaseKeepsCodesDoseListsAndStatusesConsistent) {
  CaseGeneratorOptions options;
  // 3000 cases starting at 99997000 end at sequence 99999999.
  options.firstSequence = 99997000;  // the last sequence numbers still fit the identifier
  CaseGenerator generator(options);
  std::set<std::string> ids;
  for (const GeneratedCase& c : generator.generate(3000)) {
    ASSERT_EQ(c.child.size(), childColumns().size());
    const std::string id = c.text("儿童内码");
    SCOPED_TRACE(id);

    std::int64_t numeric = 0;
    // The parse must consume the whole text and fit in int64, which rules out letters, signs or
    // overlong digit runs.
    auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), numeric);
    EXPECT_TRUE(ec == std::errc() && end == id.data() + id.size()) << "identifier must be a 64-bit number";
    EXPECT_TRUE(ids.insert(id).second) << "identifier repeated";
    EXPECT_EQ(c.text("儿童编码").size(), 18u);
    EXPECT_EQ(c.text("现位置").size(), 10u);
    EXPECT_EQ(c.text("原位置").size(), 10u);

    const std::string items = c.text("接种疫苗");
    // Two characters per dose, so a length of 6 means 3 doses. Then 免费疫苗 must have 3 characters
    // and each CR LF column 3 lines.
    ASSERT_EQ(items.size() % 2, 0u);
    const std::size_t doses = items.size() / 2;
    EXPECT_EQ(c.text("免费疫苗").size(), doses);
    for (const char* column : {"疫苗批号", "接种医师", "接种位置", "登记医生", "接种时间", "生产企业"})
      EXPECT_EQ(splitCrLf(c.text(column)).size(), doses) << column;

    const std::string letter = c.text("数据状态"), flag = c.text("上传标志");
    // Status letter and upload flag are joined before the look-up, so "D" with "9" is checked as
    // "D9".
    static const std::set<std::string> allowed = {"X0", "T0", "T1", "D0", "D1", "D9", "F1"};
    EXPECT_TRUE(allowed.count(letter + flag)) << letter << flag;
    EXPECT_EQ(c["上传时间"].isNull(), flag == "0") << "only uploaded cases carry an upload time";
    EXPECT_LE(c.text("上传时间"), dateTimeText(options.referenceTime)) << "no upload in the future";
    EXPECT_LE(c.text("修改日期"), dateTimeText(options.referenceTime)) << "no change in the future";
    EXPECT_GE(c.text("修改日期"), c.text("出生日期"));

    for (const auto& row : c.childJJ) EXPECT_EQ(row.front(), db::Value(id));
    // A non-empty child_jj is required only when the elsewhere flag is "1" and the case has at
    // least one dose.
    if (c.text("异地接种") == "1" && doses > 0) {
      EXPECT_FALSE(c.childJJ.empty());
    }
  }
}

TEST(CaseGenerator, ProducesTheAwkwardValuesRealRegistersHave) {
  auto cases = CaseGenerator().generate(2000);
  std::set<std::string> seen;
  // A label enters the set only when its condition held at least once over all cases.
  auto note = [&](bool present, const char* what) {
    if (present) seen.insert(what);
  };
  for (const auto& c : cases) {
    for (const auto& v : c.child) {
      note(v.isNull(), "null");
      note(v.isText() && v.text().empty(), "empty");
      note(v.isText() && v.text().find('\'') != std::string::npos, "apostrophe");
    }
    note(c.text("数据状态") == "X", "X");
    note(c.text("数据状态") == "T", "T");
    note(c.text("数据状态") == "D" && c.text("上传标志") == "0", "D never sent");
    note(c.text("数据状态") == "D" && c.text("上传标志") == "1", "D to send");
    note(c.text("数据状态") == "F", "F");
    note(c.text("异地接种") == "1" && c.text("上传标志") == "0" && c.text("免疫卡属性") == "I", "merge candidate");
    note(c.text("儿童区域划分") == "BBB", "BBB");
    note(c.text("儿童区域划分") == "998", "998");
    note(c.text("现位置") != c.text("原位置"), "moved");
    note(c.text("儿童性别").empty(), "no sex");
    note(c.text("唯一码").empty(), "no unique code");
    note(c["选择"].isBoolean() && c["选择"].boolean(), "selected");
  }
  // Set equality fails if any label never occurred. Since every label comes from a note call, the
  // two lists must be kept in step.
  EXPECT_EQ(seen, (std::set<std::string>{"null", "empty", "apostrophe", "X", "T", "D never sent", "D to send", "F",
                                         "merge candidate", "BBB", "998", "moved", "no sex", "no unique code",
                                         "selected"}));
}

TEST(CaseGenerator, RejectsUnitCodesThatCannotFormANumericIdentifier) {
  // The codes are an empty code, one with a letter, and an eleven-digit code. Each must make the
  // constructor throw invalid_argument.
  for (const char* code : {"", "3201A201", "32010201001"}) {
    CaseGeneratorOptions options;
    options.unitCode = code;
    EXPECT_THROW(CaseGenerator{options}, std::invalid_argument) << code;
  }
}

}  // namespace
}  // namespace casesync::fixtures
