// What the two libraries show a host: exactly their C functions, and the
// plug-in's load-time dependency on the host-services library.
#include <gtest/gtest.h>

#include <algorithm>

#include "ElfDynamic.h"

namespace casesync::testing {
namespace {

TEST(Exports, EachLibraryExportsExactlyItsCFunctions) {
  struct Case {
    const char* library;
    std::set<std::string> exports;
  };
  const Case cases[] = {
      {CASESYNC_PLUGIN, {"ShowUpDnChild", "ShowDataTran"}},
      {CASESYNC_PUBLICDLL,
       {"GetSvrParam", "GetShareData", "FormatStrToDate", "FormatStrToTime", "SetShareData", "SetHostDir",
        "GetHostDir"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    EXPECT_EQ(readElfDynamic(c.library).exports, c.exports);
  }
}

TEST(Exports, PluginNeedsTheHostServicesLibraryAtLoadTime) {
  const std::vector<std::string> needed = readElfDynamic(CASESYNC_PLUGIN).needed;
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libpublicdll.so"), needed.end()) << ::testing::PrintToString(needed);
}

}  // namespace
}  // namespace casesync::testing
