// The host-services library through its C interface, and the plug-in's
// adapter that turns it back into HostServices.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "casesync/publicdll.h"
#include "db/ConfiguredConnection.h"
#include "plugin/PublicDllHostServices.h"
#include "support/TempDir.h"
#include "transfer/WindowFixture.h"

namespace casesync::testing {
namespace {

// Receives whichever callback GetSvrParam calls: the connection string on success, the error
// message on failure.
struct Answer {
  std::string connectionString;
  std::string error;
};

int32_t askServer(const char* kind, Answer& answer) {
  // The lambdas capture nothing, so they convert to plain function pointers; the first member is
  // the context each of them gets back.
  const CsServerConnection target{
      &answer,
      [](void* o, const char* text) { static_cast<Answer*>(o)->connectionString = text; },
      [](void* o, const char* message) { static_cast<Answer*>(o)->error = message; },
  };
  return GetSvrParam(&target, kind);
}

TEST(PublicDll, ServerKindsResolveFromTheHostFoldersConfigurationFile) {
  WindowFixture f;  // kPlainIni: KvDown and KvUp name server.db
  ASSERT_EQ(SetHostDir(f.dir.path().c_str()), 1);
  EXPECT_EQ(std::string(GetHostDir()), f.dir.path().string());

  Answer down;
  EXPECT_EQ(askServer("KvDown", down), 1);
  // The relative Data Source in the configuration comes back resolved against the host folder.
  EXPECT_EQ(down.connectionString, "Provider=SQLite;Data Source=" + (f.dir.path() / "server.db").string());

  Answer missing;
  // An unknown kind gives 0, and the error message names the kind.
  EXPECT_EQ(askServer("KvSvr_99", missing), 0);
  EXPECT_NE(missing.error.find("KvSvr_99"), std::string::npos) << missing.error;

  plugin::PublicDllHostServices host;
  db::ConfiguredConnection connection;
  host.GetSvrParam(connection, "KvDown");
  EXPECT_EQ(connection.connectionString(), down.connectionString);
  try {
    // The adapter turns the 0 result into a runtime_error carrying the same message the C callback
    // received.
    host.GetSvrParam(connection, "KvSvr_99");
    ADD_FAILURE() << "an unknown server kind must raise";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), missing.error);
  }
  EXPECT_EQ(connection.connectionString(), down.connectionString) << "a failed call leaves the connection as it was";
}

TEST(PublicDll, StoredDatesAndTimesBecomeSerialsAndBackToTheMillisecond) {
  struct Case {
    const char* text;
    bool isTime;
    double serial;  // NaN: unreadable
    text::LocalDateTime adapted;
  };
  const double nan = std::nan("");
  // Serials count days from 1899-12-30: 2024-06-01 is day 45444, 12:00 is 0.5, and 23:59:59.999 is
  // 86399999/86400000 of a day. Empty text gives 0 and the default LocalDateTime, and a trailing
  // space is accepted.
  const Case cases[] = {
      {"2024-06-01", false, 45444.0, {2024, 6, 1}},
      {"2024-06-01 ", false, 45444.0, {2024, 6, 1}},
      {"", false, 0.0, {}},
      {"12:00:00.000", true, 0.5, {1899, 12, 30, 12}},
      {"23:59:59.999", true, (86400000.0 - 1) / 86400000.0, {1899, 12, 30, 23, 59, 59, 999}},
      {"", true, 0.0, {}},
      {"10:20", false, nan, {}},
      {"2024-13-01", false, nan, {}},
      {"xx:yy", true, nan, {}},
  };
  const plugin::PublicDllHostServices host;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.isTime ? "time " : "date ") + "\"" + c.text + "\"");
    const double serial = c.isTime ? FormatStrToTime(c.text) : FormatStrToDate(c.text);
    // NaN never compares equal, so the unreadable cases are checked with isnan and the adapter
    // must throw invalid_argument.
    if (std::isnan(c.serial)) {
      EXPECT_TRUE(std::isnan(serial)) << serial;
      EXPECT_THROW(c.isTime ? host.FormatStrToTime(c.text) : host.FormatStrToDate(c.text), std::invalid_argument);
    } else {
      // 1e-9 of a day is about 86 microseconds, below the 1 ms step of about 1.16e-8 day, so the
      // serial must be right to the millisecond.
      EXPECT_NEAR(serial, c.serial, 1e-9);
      EXPECT_EQ(c.isTime ? host.FormatStrToTime(c.text) : host.FormatStrToDate(c.text), c.adapted);
    }
  }
  EXPECT_TRUE(std::isnan(FormatStrToDate(nullptr)));
}

TEST(PublicDll, SharedRecordIsTheHostsAndAWindowKeepsTheCopyItWasMadeWith) {
  ASSERT_EQ(SetShareData("32010201", 10), 1);
  EXPECT_EQ(std::string(GetShareData()->unitCode), "32010201");
  EXPECT_EQ(GetShareData()->rights, 10);

  // Constructed while the record holds 32010201 and 10; it keeps that copy after the next
  // SetShareData.
  const plugin::PublicDllHostServices made;
  ASSERT_EQ(SetShareData("3201", 2), 1);
  EXPECT_EQ(made.GetShareData().unitCode, "32010201");
  EXPECT_EQ(made.GetShareData().rights, 10);
  // A new adapter reads the record as it is now.
  EXPECT_EQ(plugin::PublicDllHostServices().GetShareData().unitCode, "3201");

  // A null unit code is refused with 0, and the record keeps its last value.
  EXPECT_EQ(SetShareData(nullptr, 0), 0);
  EXPECT_EQ(std::string(GetShareData()->unitCode), "3201") << "a refused call changes nothing";
  EXPECT_EQ(SetHostDir(""), 0);
  EXPECT_EQ(SetHostDir(nullptr), 0);
}

}  // namespace
}  // namespace casesync::testing
