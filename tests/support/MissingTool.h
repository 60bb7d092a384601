// What a test does when something it needs from outside the tree is missing
// on this machine: poppler's pdftotext and pdftoppm, or a host name that
// resolves. On a developer's machine it skips and says why. Under CI (the CI
// environment variable set, as CI services do) scripts/install-deps has
// installed the tools and the machine is set up, so the same absence fails
// the test instead of letting it vanish from the count. Test threads only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace casesync::testsupport {

inline bool runningUnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

}  // namespace casesync::testsupport

// Ends the test: a skip, or a failure under CI. `why` is streamed into the message.
#define CASESYNC_SKIP_OR_FAIL_UNDER_CI(why)                                    \
  do {                                                                          \
    if (::casesync::testsupport::runningUnderCi())                              \
      GTEST_FAIL() << why << " (CI is set, and scripts/install-deps provides it)"; \
    GTEST_SKIP() << why;                                                        \
  } while (false)
