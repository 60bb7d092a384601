/*
 * Makes a uniquely named folder under the build tree's test-tmp directory and removes it, with all
 * its contents, when the object is destroyed. An environment variable can keep the folder instead.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace casesync::testsupport {

namespace {
std::filesystem::path testRoot() {
  return std::filesystem::path(CASESYNC_BINARY_DIR) / "test-tmp";
}
}  // namespace

TempDir::TempDir(std::string_view label) {
  std::filesystem::path root = testRoot();
  std::filesystem::create_directories(root);
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer that
  // ends in exactly six X. For example, the label "schema" becomes "schema-" followed by six
  // generated characters.
  std::string pattern = (root / (std::string(label) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "cannot make a test folder under " + root.string());
  path_ = pattern;
}

TempDir::~TempDir() {
  const char* keep = std::getenv("CASESYNC_KEEP_TEST_FILES");
  // Any non-empty value other than "0" keeps the folder: "1" or "yes" keep it, while unset, empty
  // or "0" let it be removed.
  if (keep && *keep && std::strcmp(keep, "0") != 0) return;
  std::error_code ignored;  // a folder left behind is no reason to fail a test
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace casesync::testsupport
