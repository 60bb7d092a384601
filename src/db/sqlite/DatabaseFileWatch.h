// DatabaseFileWatch: tells whether the file behind an open SQLite database
// has lost its last name — deleted, or replaced by another file renamed
// over it. In WAL mode SQLite goes on writing into such a file, and all of
// it is gone with the last handle, so the backend asks before every
// operation.
//
// It holds a path-only descriptor (O_PATH, which takes no part in SQLite's
// POSIX locks) on the file and asks fstat() for the link
// count: no path is looked up, which makes the question cheap enough to ask
// of every statement (SQLite's own "has it moved" check stats the path each
// time). A file merely renamed keeps its link and its data and is not
// reported. Where no descriptor can be had (an in-memory or temporary
// database, a file we may not open), the watch is empty and says so.
//
// Non-copyable; the descriptor closes with the owner and closing never
// throws. One thread at a time, like the connection that owns it.
#pragma once

#include <string>

namespace casesync::db::sqlite {

class DatabaseFileWatch {
 public:
  DatabaseFileWatch() = default;
  explicit DatabaseFileWatch(const std::string& file);
  DatabaseFileWatch(DatabaseFileWatch&& o) noexcept;
  DatabaseFileWatch& operator=(DatabaseFileWatch&& o) noexcept;
  DatabaseFileWatch(const DatabaseFileWatch&) = delete;
  DatabaseFileWatch& operator=(const DatabaseFileWatch&) = delete;
  ~DatabaseFileWatch();

  // False when no descriptor could be had; the caller must ask otherwise.
  bool watching() const { return fd_ >= 0; }
  // True once the file has no name left in any folder.
  bool unlinked() const;

 private:
  int fd_ = -1;
};

}  // namespace casesync::db::sqlite
