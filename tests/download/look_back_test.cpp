// Two units' runs that overlap: a case one unit uploads while the other
// downloads carries the upload time of a run that began earlier, before the
// other unit's last download. The download looks back over a margin before
// its last download, so the case still reaches the other unit on its next
// run — and takes from that margin only what is newer than its own copy.
#include <gtest/gtest.h>

#include <algorithm>

#include "DownloadHarness.h"
#include "download/DirectDownload.h"
#include "download/LookBack.h"
#include "fixtures/CaseWriter.h"
#include "text/Calendar.h"

namespace casesync::download::tests {
namespace {

constexpr const char* kUnitB = "3201020100";  // the harness's unit, padded
constexpr const char* kUnitA = "3201020200";

std::string at(const text::LocalDateTime& t, int seconds) {
  return fixtures::dateTimeText(text::addMilliseconds(t, seconds * 1000LL));
}

std::string localNote(Harness& h, const std::string& id) {
  auto rows = Harness::rows(h.localDb(), "select 备注 from Child where 儿童内码='" + id + "'");
  return rows.empty() ? "(missing)" : rows[0]["备注"];
}

bool logMentions(const Harness& h, const std::string& childCode) {
  const auto lines = h.transferLog();
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(childCode) != std::string::npos; });
}

TEST(DownloadLookBack, ACaseUploadedDuringOurDownloadArrivesOnTheNextRun) {
  struct Setting {
    const char* name;
    const char* ini;
    bool arrives;
  };
  // DownLookBack=0 is the download without a margin, which lost the case.
  for (const Setting s : {Setting{"default", "", true}, Setting{"none", "[AppServer]\r\nDownLookBack=0\r\n", false},
                          Setting{"garbled", "[AppServer]\r\nDownLookBack=two hours\r\n", true}}) {
    SCOPED_TRACE(s.name);
    Harness h(std::string("overlap-") + s.name, {.unitCode = "32010201", .serverIndexes = true, .iniText = s.ini});
    download::DirectDownload(h.form().run()).run();  // unit B's run: its download
    const text::LocalDateTime lastDown = h.form().run().state.LastDownTime;

    fixtures::CaseGenerator gen;
    // Unit A's run began 30 s before B's download and uploads, while B
    // downloads, a child who moved to B.
    auto moved = gen.next();
    moved["现位置"] = kUnitB;
    moved["原位置"] = kUnitA;
    moved["修改日期"] = at(lastDown, -40);
    moved["上传时间"] = at(lastDown, -30);
    h.putServerCase(moved);
    // B's own upload of that run, echoed: identical on both sides.
    auto own = gen.next();
    own["现位置"] = kUnitB;
    own["原位置"] = kUnitB;
    own["数据状态"] = "F";
    own["修改日期"] = at(lastDown, -60);
    own["上传时间"] = at(lastDown, -20);
    h.putServerCase(own);
    h.putLocalCase(own);
    // B's case edited again after its upload: the local copy is newer.
    auto edited = own;
    edited["儿童内码"] = std::string(kUnitB) + "99999999";
    edited["儿童编码"] = std::string(kUnitB) + "EDITED";
    h.putServerCase(edited);
    edited["备注"] = "B 的新修改";
    edited["数据状态"] = "T";
    edited["修改日期"] = at(lastDown, 10);
    h.putLocalCase(edited);

    download::DirectDownload(h.form().run()).run();  // B's next run
    EXPECT_TRUE(h.form().run().state.UploadAllowed);
    EXPECT_EQ(localNote(h, moved.text("儿童内码")) == moved.text("备注"), s.arrives);
    EXPECT_EQ(localNote(h, edited.text("儿童内码")), "B 的新修改");
    EXPECT_EQ(Harness::rows(h.localDb(), "select 数据状态 from Child where 儿童内码='" + edited.text("儿童内码") + "'")
                  .at(0)["数据状态"],
              "T");
    // The echo and the older server copy leave no line and no ChildDownLog row.
    EXPECT_FALSE(logMentions(h, own.text("儿童编码")));
    EXPECT_FALSE(logMentions(h, edited.text("儿童编码")));
    EXPECT_TRUE(Harness::rows(h.localDb(), "select * from ChildDownLog where 儿童内码 in ('" + own.text("儿童内码") +
                                               "','" + edited.text("儿童内码") + "')")
                    .empty());
  }
}

TEST(DownloadLookBack, TakesFromTheMarginOnlyWhatIsMissingOrNewer) {
  const LookBack lb{{2024, 3, 5, 14, 7, 9, 250}, 120};
  EXPECT_EQ(lb.bound(), (text::LocalDateTime{2024, 3, 5, 12, 7, 9, 250}));
  struct Case {
    const char* uploaded;
    bool exists;
    const char* serverModified;
    const char* localModified;
    bool takes;
  };
  const Case cases[] = {
      {"2024-03-05 14:07:09.400", true, "2024-01-01 00:00:00", "2024-03-05 10:00:00", true},   // after the last download
      {"2024-03-05 14:00:00.000", false, "2024-01-01 00:00:00", "", true},                     // missing locally
      {"2024-03-05 14:00:00.000", true, "2024-03-05 13:00:00.001", "2024-03-05 13:00:00", true},  // newer on the server
      {"2024-03-05 14:00:00.000", true, "2024-03-05 13:00:00", "2024-03-05 13:00:00.000", false},  // the echo
      {"2024-03-05 14:00:00.000", true, "2024-03-05 12:00:00", "2024-03-05 13:00:00", false},  // edited locally since
      {"2024-03-05 14:00:00.000", true, "", "2024-03-05 13:00:00", false},                     // server time unreadable
      {"2024-03-05 14:00:00.000", true, "2024-03-05 12:00:00", "", true},                      // local time unreadable
      {"not a time", true, "2024-03-05 12:00:00", "2024-03-05 13:00:00", true},                // not in the margin
  };
  for (const auto& c : cases)
    EXPECT_EQ(lb.takes(c.uploaded, c.exists, c.serverModified, c.localModified), c.takes)
        << c.uploaded << " " << c.serverModified << " / " << c.localModified;
}

}  // namespace
}  // namespace casesync::download::tests
