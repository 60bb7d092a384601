// The direct download on real SQLite databases: which server cases reach a
// unit, what each becomes locally, what is recorded about it, and how every
// failure leaves the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DownloadHarness.h"
#include "download/DirectDownload.h"
#include "download/DownloadQuery.h"
#include "fixtures/Schema.h"
#include "text/DateTimeText.h"

namespace casesync::download::tests {
namespace {

// The unit code padded to ten characters with zeros, as setUnit pads it.
constexpr const char* kOwnUnit = "3201020100";     // unit 32010201, padded
constexpr const char* kRecent = "2024-04-01 08:00:00.000";  // after the last download

// Harness folders are named after the running test, so each test works in its own folder.
std::string currentTestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A case of unit 32010201 changed on the server after the last download.
fixtures::GeneratedCase serverCase(fixtures::CaseGenerator& gen) {
  auto c = gen.next();
  c["现位置"] = kOwnUnit;
  c["原位置"] = kOwnUnit;
  c["异地接种"] = "0";
  c["在册情况"] = "A";
  c["上传时间"] = kRecent;
  // elsewhere rows are cleared, so a case only carries them when a test adds them itself.
  c.childJJ.clear();
  return c;
}

// The day is "0" followed by seq, so the date is well formed only for seq 1 to 9. The batch
// becomes "B" followed by seq.
std::vector<db::Value> childJJRow(const std::string& id, int seq, const std::string& vaccine) {
  return {id, seq, "2024-01-0" + std::to_string(seq), vaccine, 1, "外地接种点", "B" + std::to_string(seq)};
}

// True when the fragment appears anywhere inside any line.
bool contains(const std::vector<std::string>& lines, const std::string& fragment) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

std::set<std::string> ids(db::Connection& c, const std::string& sql) {
  std::set<std::string> out;
  // Collects the 儿童内码 column of each row. The query must select it.
  for (auto& row : Harness::rows(c, sql)) out.insert(row["儿童内码"]);
  return out;
}

// ---------------------------------------------------------------------------

TEST(DirectDownloadQuery, SelectsExactlyTheJurisdictionsCases) {
  // The query built with index hints and the plain one must select the same set of cases.
  for (bool indexed : {true, false}) {
    Harness h(currentTestName() + (indexed ? "-ix" : "-plain"), {.unitCode = "32010201", .serverIndexes = indexed, .iniText = ""});
    fixtures::CaseGenerator gen;
    struct Placed { const char* name; const char* now; const char* former; const char* uploaded; };
    // The query is given the cutoff 14:07:09.250 with no look-back margin. A case uploaded at .100
    // stays out and one at .400 gets in, which shows the milliseconds take part in the comparison.
    const Placed placed[] = {
        {"own", "3201020100", "3201020100", kRecent},
        {"movedIn", "3201020100", "3201030100", kRecent},
        {"movedOut", "3201030100", "3201020100", kRecent},
        {"subUnit", "3201020105", "3201020105", kRecent},
        {"county", "3201030100", "3201030100", kRecent},
        {"otherProvince", "3302010100", "3302010100", kRecent},
        {"justBefore", "3201020100", "3201020100", "2024-03-05 14:07:09.100"},  // LT keeps its milliseconds
        {"justAfter", "3201020100", "3201020100", "2024-03-05 14:07:09.400"},
    };
    std::map<std::string, std::string> idOf;
    for (const auto& p : placed) {
      auto c = gen.next();
      c["现位置"] = p.now;
      c["原位置"] = p.former;
      c["上传时间"] = p.uploaded;
      h.putServerCase(c);
      idOf[p.name] = c.text("儿童内码");
    }
    struct Scope { const char* unit; const char* downType; std::vector<const char*> expected; };
    // As the table shows, DownType "1" adds the sub-unit under an 8-digit code. A 10-digit code
    // selects only that unit, and shorter codes reach everything under their prefix. A case
    // uploaded before the cutoff is never selected.
    const Scope scopes[] = {
        {"32010201", "0", {"own", "movedIn", "movedOut", "justAfter"}},
        {"32010201", "1", {"own", "movedIn", "movedOut", "subUnit", "justAfter"}},
        {"3201020105", "0", {"subUnit"}},
        {"3201020", "0", {"own", "movedIn", "movedOut", "subUnit", "justAfter"}},
        {"3201", "0", {"own", "movedIn", "movedOut", "subUnit", "county", "justAfter"}},
        {"0000", "0", {"own", "movedIn", "movedOut", "subUnit", "county", "otherProvince", "justAfter"}},
    };
    for (const auto& s : scopes) {
      setUnit(h.form(), s.unit);
      // The scope is taken from the fields setUnit just derived, so each row tests the same
      // derivation the window uses.
      DownloadScope scope{h.form().run().state.PaddedUnitCode, h.form().run().state.UnitCodePattern, h.form().run().state.LongUnitCode, s.downType,
                          "2024-03-05 14:07:09.250"};
      std::set<std::string> expected;
      for (auto* name : s.expected) expected.insert(idOf[name]);
      EXPECT_EQ(ids(h.serverDb(), downloadQueryText(downloadConditions(scope), indexed)), expected)
          << "unit " << s.unit << " DownType " << s.downType << (indexed ? " indexed" : " plain");
    }
  }
}

// ---------------------------------------------------------------------------

class DirectDownloadMerge : public ::testing::Test {
 protected:
  DirectDownloadMerge() : h(currentTestName()) {}

  // Puts the case on the server and returns it; `local` (when given) is the
  // unit's own, older copy.
  fixtures::GeneratedCase put(fixtures::GeneratedCase server, const fixtures::GeneratedCase* local = nullptr) {
    h.putServerCase(server);
    if (local) h.putLocalCase(*local);
    return server;
  }

  Harness h;
  fixtures::CaseGenerator gen;
};

TEST_F(DirectDownloadMerge, EveryKindOfCaseEndsAsTheServerHasIt) {
  // New to the unit.
  auto fresh = put(serverCase(gen));
  // In step with the server locally (F): overwritten; its three elsewhere rows replace the stale one.
  auto inStep = serverCase(gen);
  inStep.childJJ = {childJJRow(inStep.text("儿童内码"), 1, "乙肝"), childJJRow(inStep.text("儿童内码"), 2, "卡介苗"),
                    childJJRow(inStep.text("儿童内码"), 3, "脊灰")};
  auto inStepLocal = inStep;
  inStepLocal["儿童姓名"] = "旧名字";
  inStepLocal["数据状态"] = "F";
  inStepLocal["上传时间"] = "2023-01-01 08:00:00.000";
  inStepLocal.childJJ = {childJJRow(inStep.text("儿童内码"), 9, "旧记录")};
  put(inStep, &inStepLocal);
  // Changed locally and not sent yet (X): overwritten all the same; its own elsewhere rows stay.
  auto changed = serverCase(gen);
  auto changedLocal = changed;
  changedLocal["数据状态"] = "X";
  changedLocal["接种疫苗"] = "0102";
  changedLocal.childJJ = {childJJRow(changed.text("儿童内码"), 1, "麻疹"), childJJRow(changed.text("儿童内码"), 2, "百白破")};
  put(changed, &changedLocal);
  // Moved out of the unit: kept locally as 'W'.
  auto moved = serverCase(gen);
  moved["现位置"] = "3201030100";
  moved["异地接种"] = "1";
  moved["在册情况"] = "D";
  auto movedLocal = moved;
  movedLocal["数据状态"] = "T";
  movedLocal["在册情况"] = "A";
  put(moved, &movedLocal);
  // Apostrophes in texts and in the unique code.
  auto quoted = serverCase(gen);
  quoted["儿童姓名"] = "O'Neil";
  quoted["备注"] = "父亲's 电话'";
  quoted["唯一码"] = "U'1";
  put(quoted);
  // Not for this unit, and not changed since the last download.
  auto elsewhere = serverCase(gen);
  elsewhere["现位置"] = "3202010500";
  elsewhere["原位置"] = "3202010500";
  put(elsewhere);
  auto old = serverCase(gen);
  old["上传时间"] = "2024-03-05 11:00:00.000";  // also before the look-back margin
  put(old);

  // Runs the download on its own, outside the window's run steps.
  download::DirectDownload(h.form().run()).run();

  auto& form = h.form();
  EXPECT_TRUE(form.run().state.UploadAllowed);
  // After a full download, the last download time becomes the server's time as read during the
  // run.
  EXPECT_EQ(form.run().state.LastDownTime, form.run().state.ServerTime);
  // The query is counted on the server (the gauge needs the number first), then opened, both as sent;
  // it looks back 120 minutes before the last download.
  const std::string query =
      "Select  * from Child with(index(ix_NowPos)) where  (现位置='3201020100') and "
      "(上传时间>'2024-03-05 12:07:09.250')  and 儿童内码>'' union Select  * from Child "
      "with(index(ix_OriginPos)) where   (原位置='3201020100') and (上传时间>'2024-03-05 12:07:09.250')  "
      "and 儿童内码>''";
  // The count wraps the very query it counts, as "select count(*) from (…) q".
  EXPECT_EQ(h.serverRecord().matching("Select  * from Child"),
            (std::vector<std::string>{"select count(*) from (" + query + ") q", query}));

  // Each downloaded case equals the server's copy, but for the two columns the merge decides itself.
  const std::vector<const fixtures::GeneratedCase*> downloaded = {&fresh, &inStep, &changed, &moved, &quoted};
  for (const auto* c : downloaded) {
    const std::string id = c->text("儿童内码");
    auto server = Harness::rows(h.serverDb(), "select * from Child where 儿童内码='" + id + "'").at(0);
    auto local = Harness::rows(h.localDb(), "select * from Child where 儿童内码='" + id + "'");
    ASSERT_EQ(local.size(), 1u) << id;
    // fresh and quoted had no local copy, so their upload time is stored as the server has it.
    const bool updated = c != &fresh && c != &quoted;
    for (auto& [column, value] : server) {
      if (column == "在册情况" && c == &moved)
        EXPECT_EQ(local[0][column], "W");
      else if (column == "上传时间" && updated)
        EXPECT_EQ(local[0][column], "2024-04-01 08:00") << id;  // the local copy keeps the minute
      else
        EXPECT_EQ(local[0][column], value) << id << " " << column;
    }
  }
  // Neither case is downloaded: elsewhere belongs to another unit, and old was uploaded at 11:00,
  // before the 12:07:09.250 cutoff.
  for (const auto* c : {&elsewhere, &old})
    EXPECT_TRUE(Harness::rows(h.localDb(), "select * from Child where 儿童内码='" + c->text("儿童内码") + "'").empty());

  // inStep's single stale elsewhere row (seq 9) is replaced by the server's three.
  EXPECT_EQ(Harness::rows(h.localDb(), "select 疫苗名称 from child_jj where 儿童内码='" + inStep.text("儿童内码") +
                                           "' order by 序号"),
            (std::vector<Row>{{{"疫苗名称", "乙肝"}}, {{"疫苗名称", "卡介苗"}}, {{"疫苗名称", "脊灰"}}}));
  // changed was sent with no elsewhere rows, yet it keeps its two local ones.
  EXPECT_EQ(Harness::rows(h.localDb(), "select 疫苗名称 from child_jj where 儿童内码='" + changed.text("儿童内码") +
                                           "' order by 序号"),
            (std::vector<Row>{{{"疫苗名称", "麻疹"}}, {{"疫苗名称", "百白破"}}}));

  // One ChildDownLog row per case: overwritten (E) and overwritten with unsent changes (M).
  struct Logged { const fixtures::GeneratedCase* c; const char* overwrote; const char* pending; };
  // overwrote is 1 wherever a local copy existed. pending is 1 for the local states X and T.
  for (const auto& l : {Logged{&fresh, "0", "0"}, Logged{&inStep, "1", "0"}, Logged{&changed, "1", "1"},
                        Logged{&moved, "1", "1"}, Logged{&quoted, "0", "0"}}) {
    const std::string id = l.c->text("儿童内码");
    auto rows = Harness::rows(h.localDb(), "select * from ChildDownLog where 儿童内码='" + id + "'");
    ASSERT_EQ(rows.size(), 1u) << id;
    // The logged unique code falls back to the case's 儿童内码 when 唯一码 is empty.
    const std::string unique = l.c->text("唯一码").empty() ? id : l.c->text("唯一码");
    EXPECT_EQ(rows[0]["唯一码"], unique);
    EXPECT_EQ(rows[0]["覆盖本地"], l.overwrote) << id;
    EXPECT_EQ(rows[0]["是否显示"], l.pending) << id;
    // Download type and data source are both "1", and the remark is empty.
    EXPECT_EQ(rows[0]["下载类型"] + rows[0]["数据来源"] + "|" + rows[0]["备注"], "11|");
    // Must be 23 characters, the length of "YYYY-MM-DD HH:NN:SS.zzz" with milliseconds.
    EXPECT_EQ(rows[0]["下载时间"].size(), 23u) << rows[0]["下载时间"];
  }
  EXPECT_EQ(Harness::rows(h.localDb(), "select * from ChildDownLog").size(), 5u);

  // The date flag takes the server's time, split into date and time with milliseconds, and is
  // marked as newest.
  auto flag = Harness::rows(h.localDb(), "select * from Rqbz where 日期标志='ChildDown'").at(0);
  EXPECT_EQ(flag["发生日期"], text::formatDateTime("YYYY-MM-DD", form.run().state.ServerTime));
  EXPECT_EQ(flag["发生时间"], text::formatDateTime("HH:NN:SS.zzz", form.run().state.ServerTime));
  EXPECT_EQ(flag["最新下载"], "1");

  const auto list = h.transferLog();
  EXPECT_TRUE(contains(list, "获取异地接种数据..."));
  EXPECT_TRUE(contains(list, "服务器儿童本地不存在，导入：儿童编码:" + fresh.text("儿童编码")));
  EXPECT_TRUE(contains(list, "本地儿童被覆盖：儿童编码：" + inStep.text("儿童编码") + " 本地数据状态：F 本地接种针次：" +
                                 inStep.text("接种疫苗") + " 服务器接种针次：" + inStep.text("接种疫苗")));
  EXPECT_TRUE(contains(list, "本地儿童状态为修改，被覆盖，请核对：儿童编码：" + changed.text("儿童编码") +
                                 " 本地数据状态：X 本地接种针次：0102 服务器接种针次：" + changed.text("接种疫苗")));
  EXPECT_TRUE(contains(list, "本地儿童迁出：儿童编码：" + moved.text("儿童编码") + " 本地数据状态：T"));
  EXPECT_TRUE(contains(list, "，共有5条数据需要更新"));
  EXPECT_TRUE(contains(list, "  5条数据下载成功！"));

  // The message log tells the same story in its own order; the gauge ran from 0 to 5 of 5.
  std::vector<std::string> expectedOrder = {"  服务器数据库已打开!", "获取异地接种数据...", "...",
                                            "，共有5条数据需要更新", "正在更新本地数据...", "  5条数据下载成功！"};
  // Each expected fragment must appear in order. Unrelated lines may come between them.
  std::size_t next = 0;
  for (const auto& line : h.view().log())
    if (next < expectedOrder.size() && line.find(expectedOrder[next]) != std::string::npos) ++next;
  EXPECT_EQ(next, expectedOrder.size()) << h.view().logText();
  EXPECT_EQ(h.view().progressMax(), 5);
  EXPECT_EQ(h.view().progress(), 5);
}

// With 250 cases the gauge's formula shows: it starts at trunc(250 x 0.01) = 2
// of trunc(250 x 1.01) = 252 and gains one per case, ending full.
TEST_F(DirectDownloadMerge, GaugeStartsAtOnePercentOfTheCountAndFillsWithTheLastCase) {
  for (int i = 0; i < 250; ++i) put(serverCase(gen));
  download::DirectDownload(h.form().run()).run();
  const auto& events = h.view().events();
  // "progress:2" is set just before the maximum of 252 is.
  const auto max = std::find(events.begin(), events.end(), "progress.max:252");
  // Ensures there is an event before the maximum, so std::prev is valid.
  ASSERT_NE(max, events.begin());
  ASSERT_NE(max, events.end());
  EXPECT_EQ(*std::prev(max), "progress:2");
  std::vector<std::string> steps;
  for (auto e = max; e != events.end(); ++e)
    if (e->rfind("progress:", 0) == 0) steps.push_back(*e);
  // One step per case: 3, 4, … 252. That makes 250 steps after the start value 2.
  ASSERT_EQ(steps.size(), 250u);
  EXPECT_EQ(steps.front(), "progress:3");
  EXPECT_EQ(steps.back(), "progress:252");
}

// ---------------------------------------------------------------------------

// The run around the download, with the other steps replaced by recorders, to
// see what the run does after each way the download can end.
class DownloadThenRecord : public transfer::RunSteps {
 public:
  // Only DirectDownload does real work. The application-server connection is refused, so the run
  // takes the direct path.
  explicit DownloadThenRecord(transfer::TFormUpDownChild& form) : form_(form) {}
  bool OpenNetworkLink() override { return true; }
  // Records that the link was released and reports success.
  bool CloseNetworkLink() override { return released = true; }
  void DirectDownload() override { download::DirectDownload(form_.run()).run(); }
  void DirectUpload() override { uploaded = true; }
  void ForwardToServerLevels() override { forwarded = true; }
  bool ConnectAppSrv() override { return false; }
  void AppSrvDownLoad() override {}
  void AppSrvUpLoad() override {}
  void CloseSocketApp() override {}
  bool CloseNetworkLinkApp() override { return true; }

  bool uploaded = false, forwarded = false, released = false;

 private:
  transfer::TFormUpDownChild& form_;
};

// A failure is injected into the nth statement on the chosen connection that matches pattern. With
// no pattern, the download runs clean.
struct Ending {
  const char* name;
  bool onServer;
  const char* pattern;
  int nth;
  bool uploadAllowed;
  const char* logLine;  // in the message log (in the list alone when a box was shown)
  bool inList;          // also in LogDataTrans.log
  bool box;             // the "connection timed out" box
  int merged;           // local Child rows afterwards (of 3)
  bool flagAdvanced;
};

class DirectDownloadEndings : public ::testing::TestWithParam<Ending> {};

TEST_P(DirectDownloadEndings, LeaveTheRunAsTheyShould) {
  const Ending& e = GetParam();
  Harness h(e.name);
  fixtures::CaseGenerator gen;
  // nothingChanged leaves the server empty. Every other ending starts from three changed cases.
  if (std::string(e.name) != "nothingChanged")
    for (int i = 0; i < 3; ++i) h.putServerCase(serverCase(gen));
  if (e.pattern) {
    auto& faults = e.onServer ? h.serverFaults() : h.localFaults();
    // failNth makes only that one matching statement fail, with a link failure. Statements before
    // and after it run normally.
    faults.failNth(testsupport::StatementPattern::regex(e.pattern), e.nth, {testsupport::serverErrors::linkFailure()});
  }
  auto steps = std::make_unique<DownloadThenRecord>(h.form());
  auto* record = steps.get();
  h.form().setSteps(std::move(steps));
  const auto before = h.form().run().state.LastDownTime;

  // Drives the whole run through the replaced steps, just as the button click does.
  h.form().BitBtnConServerClick();

  if (e.pattern) {
    EXPECT_EQ((e.onServer ? h.serverFaults() : h.localFaults()).faultsInjected(), 1);
  }
  EXPECT_EQ(h.form().run().state.UploadAllowed, e.uploadAllowed);
  // The upload and the forwarding to server levels happen exactly when the download left
  // UploadAllowed set.
  EXPECT_EQ(record->uploaded, e.uploadAllowed);
  EXPECT_EQ(record->forwarded, e.uploadAllowed);
  // Every ending, including each failure, still releases the link.
  EXPECT_TRUE(record->released);
  // A failed open shows its box instead of a message-log line.
  if (!e.box) {
    EXPECT_TRUE(h.view().logContains(e.logLine)) << h.view().logText();
  }
  const auto list = h.transferLog();
  EXPECT_FALSE(list.empty()) << "LogDataTrans.log is written however the download ends";
  EXPECT_EQ(contains(list, e.logLine), e.inList);
  EXPECT_EQ(h.view().boxes().size(), e.box ? 1u : 0u);
  if (e.box) {
    EXPECT_EQ(h.view().boxes()[0].text, "数据库连接超时，请稍候重试！！！");
    EXPECT_EQ(h.view().boxes()[0].caption, "提示");
  }
  EXPECT_EQ(Harness::rows(h.localDb(), "select 儿童内码 from Child").size(), static_cast<std::size_t>(e.merged));
  auto flag = Harness::rows(h.localDb(), "select 最新下载 from Rqbz where 日期标志='ChildDown'").at(0);
  EXPECT_EQ(flag["最新下载"], e.flagAdvanced ? "1" : "0");
  // A run that does not advance the flag must leave LastDownTime untouched.
  EXPECT_EQ(h.form().run().state.LastDownTime, e.flagAdvanced ? h.form().run().state.ServerTime : before);
}

// As listed: failing the second local lookup or merge statement leaves one case merged. Failing
// the date flag leaves all three merged but the flag unmoved. A failed ChildDownLog insert still
// completes the run. A failed index probe allows upload but merges nothing.
INSTANTIATE_TEST_SUITE_P(
    Download, DirectDownloadEndings,
    ::testing::Values(
        Ending{"completes", true, nullptr, 0, true, "  3条数据下载成功！", true, false, 3, true},
        Ending{"nothingChanged", true, nullptr, 0, true, "  服务器没有发现变化数据...", false, false, 0, true},
        Ending{"serverTime", true, "GetDate\\(\\)", 1, false, "  验证数据库失败，请联系维护人员!", true, false, 0, false},
        Ending{"indexProbe", true, "sysindexes", 1, true, " 打开本地数据库出错,退出上传下载.", true, false, 0, false},
        Ending{"count", true, "^select count\\(\\*\\) from \\(", 1, false, " 数据库连接超时，请稍候重试！！！", true, true, 0,
               false},
        Ending{"open", true, "^Select  \\* from Child", 1, false, " 数据库连接超时，请稍候重试！！！", true, true, 0,
               false},
        Ending{"lookUp", false, "^select \\* from Child where", 2, false, " 查询本地数据库超时，退出查询！！！", true,
               false, 1, false},
        Ending{"mergeStatement", false, "^(update child set|insert into child values)", 2, false,
               " 查询数据库超时，退出查询！！！", false, false, 1, false},
        Ending{"dateFlag", false, "^Update Rqbz set", 1, false, " 更新本地数据库出错，退出更新！！！", true, false, 3,
               false},
        Ending{"childDownLog", false, "^insert into ChildDownLog", 1, true, "  3条数据下载成功！", true, false, 3,
               true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

// Undoes the stamp cipher: after the salt, each byte was chained onto the
// previous one and combined with the key's first character.
std::string decipherStamp(const std::string& hex, char keyChar) {
  // Parses the two hex digits starting at position i as one byte.
  auto byteAt = [&](std::size_t i) { return std::stoi(hex.substr(i, 2), nullptr, 16); };
  // The first byte is the salt, and it starts the chain.
  int s = byteAt(0);
  std::string out;
  for (std::size_t i = 2; i + 1 < hex.size(); i += 2) {
    const int next = byteAt(i);
    // Each byte is XORed with the key character, then the previous cipher byte is subtracted,
    // modulo 255, kept non-negative. For example, previous 0x10, next 0x55 and key 'Q' (0x51) give
    // 0x04 − 16 = −12, which becomes 243.
    out += static_cast<char>((((next ^ static_cast<unsigned char>(keyChar)) - s) % 255 + 255) % 255);
    // The chain continues from the cipher byte just read, not from the plain character.
    s = next;
  }
  return out;
}

TEST(DirectDownloadProvinceStamp, ProvinceUnitsLeaveTheirEncipheredDate) {
  struct Case { const char* unit; bool rowBefore; const char* ini; char keyChar; };
  // The cases cover an existing GFHMZ row, which must end as a single row, a key taken from the
  // first character of [Security] HexCipherKey, and a unit beginning 33. A keyChar of 0 marks the
  // case where no stamp is expected.
  for (const auto& c : {Case{"32010201", true, "", 'Q'}, Case{"32010201", false, "", 'Q'},
                        Case{"3201", false, "[Security]\r\nHexCipherKey=Zebra\r\n", 'Z'},
                        Case{"33010201", false, "", 0}}) {
    Harness h(currentTestName() + "-" + c.unit + (c.rowBefore ? "-row" : ""), {.unitCode = c.unit, .serverIndexes = true, .iniText = c.ini});
    if (c.rowBefore)
      h.localDb().execute("insert into qtsd(其他设定编码,说明) values('GFHMZ','old')");
    download::DirectDownload(h.form().run()).run();
    auto rows = Harness::rows(h.localDb(), "select * from qtsd");
    if (!c.keyChar) {
      EXPECT_TRUE(rows.empty()) << "only units whose code begins 32 keep the stamp";
      continue;
    }
    ASSERT_EQ(rows.size(), 1u) << c.unit;
    EXPECT_EQ(rows[0]["其他设定编码"], "GFHMZ");
    // 22 hex digits: one salt byte plus ten enciphered characters, one per character of a
    // YYYY-MM-DD date.
    EXPECT_EQ(rows[0]["说明"].size(), 22u);
    EXPECT_EQ(decipherStamp(rows[0]["说明"], c.keyChar), text::formatDateTime("YYYY-MM-DD", h.form().run().state.ServerTime));
  }
}

}  // namespace
}  // namespace casesync::download::tests
