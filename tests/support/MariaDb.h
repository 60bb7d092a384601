// MariaDB for tests and benchmarks: a throwaway server started by
// scripts/mariadb-throwaway, and scratch databases on it with the county
// schema (scripts/county-schema.mariadb.sql), one per test so that tests can
// run side by side on one server.
//
// The tests' ctest fixture starts one shared server and names its folder in
// CASESYNC_TEST_MARIADB; a test that stops its database on purpose starts a
// server of its own with MariaDbServer. Objects belong to one thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "db/Connection.h"

namespace casesync::testsupport {

// The folder of the shared server, when the tests run against MariaDB.
std::optional<std::filesystem::path> sharedMariaDb();

// A server of its own in `dir`: started by the constructor, removed with the object.
class MariaDbServer {
 public:
  explicit MariaDbServer(std::filesystem::path dir);
  ~MariaDbServer();
  MariaDbServer(const MariaDbServer&) = delete;
  MariaDbServer& operator=(const MariaDbServer&) = delete;

  void start();  // again after stop(): same port, same data
  void stop();
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// A new database with the county schema on the server in `serverDir`,
// dropped with the object.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(const std::filesystem::path& serverDir);
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  // What casesync-appserver takes with --db.
  const std::string& connectionString() const { return connectionString_; }
  const std::string& name() const { return name_; }
  // A connection of the test's own, in Oracle mode as the server's sessions
  // are (double quotes name things, || joins texts).
  std::unique_ptr<db::Connection> open() const;

 private:
  std::string admin_;
  std::string name_;
  std::string connectionString_;
};

// The county schema for MariaDB, one statement per element.
std::vector<std::string> mariaDbCountySchema();

}  // namespace casesync::testsupport
