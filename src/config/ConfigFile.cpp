#include "config/ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "config/ConfigError.h"
#include "config/ProfileDocument.h"
#include "config/ProfileEditor.h"
#include "text/AsciiCase.h"
#include "text/Gbk.h"

namespace casesync::config {
namespace fs = std::filesystem;
namespace {

// Far above any real configuration file; only guards memory against a file
// that is something else.
constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;

// Entries of `dir` named `name` in any letter case: the exact spelling first,
// then the others in name order, so that the choice does not depend on the
// order the file system lists them in.
std::vector<fs::path> entriesNamed(const fs::path& dir, std::string_view name, bool wantDirectory) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (!text::equalsIgnoringAsciiCase(entry, name)) continue;
    std::error_code typeError;
    if (wantDirectory ? fs::is_directory(it->path(), typeError) : fs::is_regular_file(it->path(), typeError))
      found.push_back(it->path());
  }
  std::sort(found.begin(), found.end(), [&](const fs::path& a, const fs::path& b) {
    const bool aExact = a.filename() == name, bExact = b.filename() == name;
    return aExact != bExact ? aExact : a.filename() < b.filename();
  });
  return found;
}

// Owns a file descriptor; closing never throws.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

[[noreturn]] void fail(const std::string& what, const fs::path& path) {
  throw ConfigError(what + " " + path.string() + ": " + std::strerror(errno));
}

// Writes `content` beside `target` and renames it over the target, so that a
// crash or a full disk leaves the old file or the new one, never half of it.
// The old file's permissions are kept.
void replaceFile(const fs::path& target, const std::string& content) {
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

  std::string temporary = target.string() + ".XXXXXX";
  FileDescriptor fd(::mkstemp(temporary.data()));
  if (fd.get() < 0) fail("cannot write beside", target);
  bool written = false;
  do {
    std::size_t done = 0;
    while (done < content.size()) {
      const ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != content.size()) break;
    if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0) break;
    if (::close(fd.release()) != 0) break;
    written = ::rename(temporary.c_str(), target.c_str()) == 0;
  } while (false);
  if (!written) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    fail("cannot write", target);
  }
  // Make the rename itself durable.
  FileDescriptor dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY));
  if (dir.get() >= 0) ::fsync(dir.get());
}

struct ValueWrite {
  std::string_view section, key, value;  // value as stored (GBK)
};

// All writes of one call land in one replacement of the file.
void writeValues(const fs::path& path, std::initializer_list<ValueWrite> writes) {
  std::string content = readFileIfExists(path.string(), kMaxFileBytes).value_or(std::string());
  for (const ValueWrite& w : writes) content = setProfileValue(content, w.section, w.key, w.value);
  replaceFile(path, content);
}

}  // namespace

ConfigFile ConfigFile::inHostDir(fs::path hostDir) { return ConfigFile(std::move(hostDir)); }

std::optional<fs::path> ConfigFile::find() const {
  for (const fs::path& folder : entriesNamed(hostDir_, ConfigFolderName, true)) {
    auto files = entriesNamed(folder, ConfigFileName, false);
    if (!files.empty()) return files.front();
  }
  return std::nullopt;
}

ConfigReading ConfigFile::open() const {
  const auto path = find();
  if (!path) return ConfigReading();
  auto bytes = readFileIfExists(path->string(), kMaxFileBytes);
  if (!bytes) return ConfigReading();  // removed between finding and opening
  return ConfigReading(std::move(*bytes), *path);
}

std::string ConfigFile::ReadConfigString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const {
  return open().ReadConfigString(section, key, defaultValue);
}

std::string ConfigFile::ReadConfigString(const Setting& setting) const { return open().ReadConfigString(setting); }

int ConfigFile::readInt(const Setting& setting) const { return open().readInt(setting); }

std::string ConfigFile::readDecoded(const Setting& setting) const { return open().readDecoded(setting); }

fs::path ConfigFile::pathForWriting() const {
  if (auto existing = find()) {
    // Replace the file a link points to, not the link.
    std::error_code ec;
    auto real = fs::canonical(*existing, ec);
    return ec ? *existing : real;
  }
  auto folders = entriesNamed(hostDir_, ConfigFolderName, true);
  const fs::path folder = folders.empty() ? hostDir_ / ConfigFolderName : folders.front();
  return folder / ConfigFileName;
}

void ConfigFile::writeString(std::string_view section, std::string_view key, std::string_view value) const {
  std::string stored;
  try {
    stored = text::utf8ToGbk(value);
  } catch (const text::EncodingError& e) {
    throw ConfigError("[" + std::string(section) + "] " + std::string(key) + ": " + e.what());
  }
  writeValues(pathForWriting(), {{section, key, stored}});
}

void ConfigFile::resetNotice() const {
  writeValues(pathForWriting(), {{setting::AutoRun.section, setting::AutoRun.key, "0"},
                                 {setting::AutoRunInfo.section, setting::AutoRunInfo.key, ""}});
}

}  // namespace casesync::config
