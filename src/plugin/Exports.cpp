// The plug-in's C boundary. Only these two functions leave libcasesync.so
// (casesync.map); no exception may cross into a host that is not C++, or is
// C++ built with another runtime, so each call is fenced here and a failure
// becomes result 0 with its reason on standard error.
#include <cstdio>
#include <exception>

#include "casesync/casesync.h"
#include "plugin/EntryPoints.h"

namespace {

template <class Call>
int32_t fenced(const char* entryPoint, Call&& call) noexcept {
  try {
    return call();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "casesync: %s: %s\n", entryPoint, e.what());
  } catch (...) {
    std::fprintf(stderr, "casesync: %s: unknown error\n", entryPoint);
  }
  return 0;
}

}  // namespace

extern "C" {

CASESYNC_API int32_t ShowUpDnChild(const CsHostConnection* connection, uintptr_t hostWindow) {
  return fenced("ShowUpDnChild", [&] { return casesync::plugin::showUpDnChild(connection, hostWindow); });
}

CASESYNC_API int32_t ShowDataTran(const CsHostConnection* connection, uintptr_t hostWindow) {
  return fenced("ShowDataTran", [&] { return casesync::plugin::showDataTran(connection, hostWindow); });
}

}  // extern "C"
