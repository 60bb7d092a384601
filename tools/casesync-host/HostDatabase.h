// HostDatabase: the host program's own connection to its local database,
// opened and closed by the host, never by the plug-in. It is what the host
// passes to an entry point as CsHostConnection.
//
//   Provider=SQLite;Data Source=FILE      a sqlite3 * (FILE relative to the host folder)
//   any provider reached through ODBC     an SQLHDBC, connected with SQLDriverConnect
//
// Owns the handle; close() reports whether the database let go cleanly (a
// SQLite database refuses while a statement of the plug-in is still alive).
// One thread: the host's.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "casesync/casesync.h"

struct sqlite3;

namespace casesync::host {

class HostDatabase {
 public:
  // Throws std::runtime_error (password masked) when the database cannot be opened.
  HostDatabase(const std::string& connectionString, const std::filesystem::path& hostDir);
  ~HostDatabase();
  HostDatabase(const HostDatabase&) = delete;
  HostDatabase& operator=(const HostDatabase&) = delete;

  CsHostConnection connection() const;

  // Runs a query of the host's own on the connection: the number of cases in
  // Child. Throws when the connection is no longer usable.
  long long countCases();

  // Closes the connection; an empty text when that went cleanly, else why not.
  std::string close();

 private:
  struct Odbc;
  sqlite3* sqlite_ = nullptr;
  std::unique_ptr<Odbc> odbc_;
};

}  // namespace casesync::host
