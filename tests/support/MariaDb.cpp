/*
 * Runs the throwaway MariaDB server through the mariadb-throwaway shell script with the actions
 * start, stop and clean. It builds scratch databases over an admin connection whose string is the
 * first line of the server folder's admin file. The county schema file is split into single
 * statements and run in the new database. Each database name joins the process id and a counter
 * shared by the whole process, so parallel test processes and successive objects in one process
 * get different names.
 */
#include "support/MariaDb.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace casesync::testsupport {

namespace {

namespace fs = std::filesystem;

void runScript(const char* action, const fs::path& dir) {
  const fs::path script = fs::path(CASESYNC_SOURCE_DIR) / "scripts" / "mariadb-throwaway";
  // The folder is ours (under the build tree); it holds no quote.
  const std::string command = "'" + script.string() + "' " + action + " '" + dir.string() + "'";
  // Any non-zero status, including a shell that could not run, throws with the full command in the
  // message.
  if (std::system(command.c_str()) != 0) throw std::runtime_error(command + " failed");
}

std::string readLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) throw std::runtime_error("cannot read " + file.string());
  return line;
}

}  // namespace

std::optional<fs::path> sharedMariaDb() {
  const char* dir = std::getenv("CASESYNC_TEST_MARIADB");
  // An unset variable and an empty one both mean that no shared server is in use.
  if (!dir || !*dir) return std::nullopt;
  return fs::path(dir);
}

MariaDbServer::MariaDbServer(fs::path dir) : dir_(std::move(dir)) { start(); }

MariaDbServer::~MariaDbServer() {
  try {
    // The destructor swallows failures, since an exception escaping a destructor would terminate
    // the test run.
    runScript("clean", dir_);
  } catch (...) {
    // a server left behind is stopped by the next clean of its folder
  }
}

void MariaDbServer::start() { runScript("start", dir_); }
void MariaDbServer::stop() { runScript("stop", dir_); }

std::vector<std::string> mariaDbCountySchema() {
  std::ifstream in(fs::path(CASESYNC_SOURCE_DIR) / "scripts" / "county-schema.mariadb.sql");
  std::stringstream text;
  text << in.rdbuf();
  // The file's statements end with ";" at a line's end; comments are lines of their own.
  std::vector<std::string> out;
  std::string statement, line;
  while (std::getline(text, line)) {
    // Only lines that begin with "--" are dropped; a comment that follows code on the same line
    // stays in the statement.
    if (line.rfind("--", 0) == 0) continue;
    statement += line + "\n";
    if (!line.empty() && line.back() == ';') {
      // Cuts from the last ';' to the end, which removes the terminator and the newline after it:
      // "CREATE TABLE a (x INT);\n" becomes "CREATE TABLE a (x INT)".
      statement.erase(statement.find_last_of(';'));
      out.push_back(statement);
      statement.clear();
    }
  }
  // An ifstream that could not open yields an empty stream, so a missing file surfaces here as no
  // statements.
  if (out.empty()) throw std::runtime_error("the county schema file is empty or missing");
  return out;
}

ScratchDatabase::ScratchDatabase(const fs::path& serverDir) : admin_(readLine(serverDir / "admin")) {
  static std::atomic<int> counter{0};
  // For example, process 4242 making its third database gets "t4242_2".
  name_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  auto admin = db::openConnection(admin_);
  // Dropping first clears a database with the same name that an earlier process with the same id
  // left behind.
  admin->execute("DROP DATABASE IF EXISTS " + name_);
  admin->execute("CREATE DATABASE " + name_);
  // USE makes the schema statements that follow create their tables in the new database on this
  // admin connection.
  admin->execute("USE " + name_);
  for (const auto& statement : mariaDbCountySchema()) admin->execute(statement);
  connectionString_ = admin_ + ";Database=" + name_;
}

std::unique_ptr<db::Connection> ScratchDatabase::open() const {
  auto connection = db::openConnection(connectionString_);
  // Every connection handed out switches its session to Oracle mode before the caller sees it.
  connection->execute("SET SESSION sql_mode=ORACLE");
  return connection;
}

ScratchDatabase::~ScratchDatabase() {
  try {
    db::openConnection(admin_)->execute("DROP DATABASE IF EXISTS " + name_);
  } catch (...) {
    // the server's folder goes at the end of the run anyway
  }
}

}  // namespace casesync::testsupport
