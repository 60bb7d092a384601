// TempDir: a fresh folder for one test's files, removed with the object.
//
// Folders are made under the build tree (CASESYNC_BINARY_DIR/test-tmp) rather
// than /tmp so that a failed run's files sit next to the build for a person to
// look at: set CASESYNC_KEEP_TEST_FILES=1 to keep them. Several test programs
// run at once under ctest -j, so each name is made unique by mkdtemp.
// Owns the folder; not copyable. One thread.
#pragma once

#include <filesystem>
#include <string_view>

namespace casesync::testsupport {

class TempDir {
 public:
  explicit TempDir(std::string_view label = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace casesync::testsupport
