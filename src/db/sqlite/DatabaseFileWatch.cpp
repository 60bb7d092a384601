#include "db/sqlite/DatabaseFileWatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace casesync::db::sqlite {

DatabaseFileWatch::DatabaseFileWatch(const std::string& file)
    // O_PATH, never a plain open: closing any ordinary descriptor of a file
    // drops every POSIX lock the process holds on it, SQLite's included,
    // while closing an O_PATH one leaves them alone.
    : fd_(file.empty() ? -1 : ::open(file.c_str(), O_PATH | O_CLOEXEC)) {}

DatabaseFileWatch::DatabaseFileWatch(DatabaseFileWatch&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

DatabaseFileWatch& DatabaseFileWatch::operator=(DatabaseFileWatch&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

DatabaseFileWatch::~DatabaseFileWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool DatabaseFileWatch::unlinked() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

}  // namespace casesync::db::sqlite
