/*
 * Builds a county of units syncing at once and measures it. The server database is either a fresh
 * SQLite file or a scratch MariaDB, filled with each unit's cases to fetch. The server program
 * makes one token per unit, and casesync-appserver is started with the units file. Each unit gets
 * a host folder with its own pending cases, then one forked `casesync run` per unit, all started
 * before any is awaited. Afterwards each local database is checked against the server to count
 * lost cases, and the server log gives the call rate and p50/p99 latency, which describe prints as
 * one table row.
 */
#include "support/CountyLoad.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <sstream>
#include <utility>
#include <vector>

#include "../appserver/AppServerProcess.h"
#include "fixtures/CaseGenerator.h"
#include "fixtures/CaseWriter.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/MariaDb.h"
#include "support/SqliteFile.h"

namespace casesync::testsupport {

namespace {

namespace fs = std::filesystem;

// Unit i's code is 3201 followed by i+1 in four digits: i=0 gives 32010001, i=9 gives 32010010.
std::string unitCode(int i) {
  char code[16];
  std::snprintf(code, sizeof code, "3201%04d", i + 1);
  return code;
}

// The seed mixes the unit's hash with the first sequence, so a unit's local cases (sequence 1) and
// its server cases (kServerSequence) come from different streams.
fixtures::CaseGenerator generatorFor(const std::string& unit, std::int64_t firstSequence) {
  fixtures::CaseGeneratorOptions o;
  o.unitCode = unit;
  o.firstSequence = firstSequence;
  o.emptySexPercent = 0;
  o.movedPercent = 0;
  o.seed = std::hash<std::string>{}(unit) + static_cast<std::uint64_t>(firstSequence);
  return fixtures::CaseGenerator(o);
}

constexpr std::int64_t kServerSequence = 500000;  // cases to fetch get identifiers apart from the local ones

// Returns the first column of the first row, or -1 when the query yields no row.
std::int64_t count(db::Connection& c, const std::string& sql) {
  auto cursor = c.query(sql);
  return cursor->next() ? cursor->integer(std::size_t{0}) : -1;
}

// A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh token for `unit` and its line for the server's units file, from
// the server program itself, as an operator makes them.
std::pair<std::string, std::string> newUnitToken(const std::string& unit) {
  // The binary path is single-quoted for the shell; the unique_ptr's deleter pclose reaps the
  // process on every exit path, including the throws below.
  const std::string command = "'" + AppServerProcess::binary().string() + "' new-token " + unit;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
  if (!out) throw std::runtime_error("cannot run " + command);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out.get())) text += buffer;
  std::istringstream lines(text);
  std::string token, line;
  // The first output line is the token and the second the units-file line; a missing line or an
  // empty token throws.
  if (!std::getline(lines, token) || !std::getline(lines, line) || token.empty())
    throw std::runtime_error("no token from " + command);
  return {token, line};
}

// Each case is inserted with 数据状态 T and 上传标志 0, the state the check after the run counts as still
// pending, all inside one transaction.
void writeUnit(const fs::path& folder, const std::string& unit, const std::string& token, int port, int casesUp) {
  fs::create_directories(folder / "INI");
  std::ofstream(folder / "INI" / "KVINI.ini", std::ios::binary)
      << "[AppServer]\r\nSrvConType=1\r\nServerAddr=127.0.0.1\r\nServerPort=" << port << "\r\nToken=" << token
      << "\r\n";
  auto local = openSqliteFile(folder / "local.db");
  fixtures::createLocalSchema(*local);
  fixtures::insertVaccineTable(*local);
  fixtures::insertDateFlag(*local, {"ChildDown", "儿童个案下载时间", "2024-05-29", "09:30:00.000", "1"});
  auto generator = generatorFor(unit, 1);
  local->execute("BEGIN TRANSACTION");
  for (int k = 0; k < casesUp; ++k) {
    auto c = generator.next();
    c["数据状态"] = "T";
    c["上传标志"] = "0";
    fixtures::insertCase(*local, c);
  }
  local->execute("COMMIT TRANSACTION");
}

// The parent gets the child's pid. The child moves into the unit folder, sends stdout and stderr
// to out.txt and execs `run --host-dir . --unit <code> --yes`. A failed setup exits 125 and a
// failed exec 127, and both count as failed runs.
pid_t startRun(const fs::path& cli, const fs::path& folder, const std::string& unit) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(folder.c_str()) != 0) ::_exit(125);
  std::FILE* out = std::fopen("out.txt", "w");
  if (!out) ::_exit(125);
  ::dup2(fileno(out), STDOUT_FILENO);
  ::dup2(fileno(out), STDERR_FILENO);
  // The arguments are named locals, so the pointers from data() stay valid until execv replaces
  // the process.
  std::string program = cli.string(), run = "run", hostDir = "--host-dir", dot = ".", unitFlag = "--unit",
              code = unit, yes = "--yes";
  char* argv[] = {program.data(), run.data(), hostDir.data(), dot.data(), unitFlag.data(), code.data(), yes.data(),
                  nullptr};
  ::execv(argv[0], argv);
  ::_exit(127);
}

// "YYYY-MM-DD HH:NN:SS.zzz peer unit METHOD path status Nms outcome"
std::vector<long> callMilliseconds(const std::string& log) {
  std::vector<long> out;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string w[8];
    for (auto& word : w) words >> word;
    // Words are date, time, peer, unit, METHOD, path, status, Nms: a line "… POST
    // /provider/x/apply 200 12ms ok" yields 12. Short lines leave the later words empty and are
    // skipped, and only POST calls count.
    if (w[7].size() < 3 || w[7].substr(w[7].size() - 2) != "ms" || w[4] != "POST") continue;
    out.push_back(std::stol(w[7].substr(0, w[7].size() - 2)));
  }
  return out;
}

// Rounded rank into the already sorted list: index = p·(n−1)+0.5 truncated, so n=101, p=0.99 gives
// index 99, and n=10, p=0.5 gives 5. An empty list gives 0.
long percentile(std::vector<long>& sorted, double p) {
  if (sorted.empty()) return 0;
  auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace

CountyLoadResult runCountyLoad(const CountyLoadOptions& o) {
  fs::create_directories(o.dir);
  // The server's database, with each unit's cases to fetch.
  std::unique_ptr<ScratchDatabase> scratch;
  std::unique_ptr<db::Connection> server;
  std::string database;
  // A MariaDB folder selects a scratch database; otherwise an old server.db is removed and a new
  // one is given the server schema.
  if (!o.mariaDbServer.empty()) {
    scratch = std::make_unique<ScratchDatabase>(o.mariaDbServer);
    database = scratch->connectionString();
    server = scratch->open();
  } else {
    database = (o.dir / "server.db").string();
    fs::remove(database);
    server = openSqliteFile(database);
    fixtures::createServerSchema(*server);
  }
  const bool sqlite = o.mariaDbServer.empty();
  // The two engines spell the transaction statements differently.
  server->execute(sqlite ? "BEGIN TRANSACTION" : "START TRANSACTION");
  for (int i = 0; i < o.units; ++i) {
    // Each server case is written as already uploaded (F, 上传标志 1, a fixed upload time), for the
    // unit to fetch.
    auto generator = generatorFor(unitCode(i), kServerSequence);
    for (int k = 0; k < o.casesDown; ++k) {
      auto c = generator.next();
      c["数据状态"] = "F";
      c["上传标志"] = "1";
      c["上传时间"] = "2024-05-30 08:00:00.000";
      fixtures::insertCase(*server, c);
    }
  }
  server->execute(sqlite ? "COMMIT TRANSACTION" : "COMMIT");

  // Each unit calls with a token of its own, which admits its own cases only.
  std::vector<std::string> tokens;
  const fs::path unitsFile = o.dir / "units.txt";
  {
    std::ofstream units(unitsFile);
    for (int i = 0; i < o.units; ++i) {
      auto [token, line] = newUnitToken(unitCode(i));
      tokens.push_back(token);
      units << line << "\n";
    }
  }
  const fs::path log = o.dir / "server.log";
  // An earlier log is removed, so the figures only count this run's calls.
  fs::remove(log);
  AppServerProcess process({database, "", "", log,
                            {"--db-sessions", std::to_string(o.dbSessions), "--units", unitsFile.string()}});
  for (int i = 0; i < o.units; ++i) {
    const fs::path folder = o.dir / ("unit" + std::to_string(i));
    fs::remove_all(folder);
    // tokens[i] belongs to unitCode(i), as both loops run in the same order.
    writeUnit(folder, unitCode(i), tokens[static_cast<std::size_t>(i)], process.port(), o.casesUp);
  }

  CountyLoadResult r;
  const auto started = std::chrono::steady_clock::now();
  std::map<pid_t, int> running;
  std::set<int> completed;
  // Every child is forked before any wait, so the runs overlap; the map turns a reaped pid back
  // into its unit index.
  for (int i = 0; i < o.units; ++i) running[startRun(o.cli, o.dir / ("unit" + std::to_string(i)), unitCode(i))] = i;
  while (!running.empty()) {
    int status = 0;
    // wait() returning below 0 means no child is left to reap. A pid not in the map is ignored.
    pid_t pid = ::wait(&status);
    if (pid < 0) break;
    auto it = running.find(pid);
    if (it == running.end()) continue;
    // Only a normal exit with status 0 completes; a run ended by a signal counts as failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      ++r.completed;
      completed.insert(it->second);
    } else {
      ++r.failed;
      // Only the first failure is kept, with its unit code and the whole out.txt.
      if (r.firstFailure.empty())
        r.firstFailure = "unit " + unitCode(it->second) + ": " + slurp(o.dir / ("unit" + std::to_string(it->second)) / "out.txt");
    }
    running.erase(it);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Peak memory is read before the server is stopped.
  r.peakServerKb = process.peakMemoryKb();
  process.stop();

  // Nothing lost: every case a unit marked sent is on the server, and a
  // unit whose run completed has sent every pending case and fetched every
  // case waiting for it. A failed run's unsent cases stay pending: not lost.
  for (int i = 0; i < o.units; ++i) {
    const std::string unit = unitCode(i);
    auto local = openSqliteFile(o.dir / ("unit" + std::to_string(i)) / "local.db");
    std::set<std::string> onServer;
    // Every server case whose 现位置 starts with the unit code, collected again for each unit.
    for (auto c = server->query("SELECT 儿童内码 FROM Child WHERE 现位置 LIKE '" + unit + "%'"); c->next();)
      onServer.insert(c->text(std::size_t{0}));
    // A case the unit marked F and uploaded that the server lacks is lost, whether or not the run
    // completed.
    for (auto c = local->query("SELECT 儿童内码 FROM Child WHERE 数据状态='F' AND 上传标志='1'"); c->next();)
      if (!onServer.count(c->text(std::size_t{0}))) ++r.casesLost;
    if (completed.count(i)) {
      // For a completed run, cases still T or X are lost, and so is any shortfall in fetched
      // cases. With casesUp 20 and casesDown 20, 38 local rows mean 18 fetched and 2 lost.
      const long pending = count(*local, "SELECT COUNT(*) FROM Child WHERE 数据状态 IN ('T','X')");
      const long fetched = count(*local, "SELECT COUNT(*) FROM Child") - o.casesUp;
      r.casesLost += pending + std::max(0L, o.casesDown - fetched);
    }
  }

  // Sorted once here, so both percentile calls read the same order; calls counts only the POST
  // lines.
  std::vector<long> ms = callMilliseconds(slurp(log));
  std::sort(ms.begin(), ms.end());
  r.calls = static_cast<long>(ms.size());
  // A zero duration gives a rate of 0 instead of a division by zero.
  r.callsPerSecond = r.seconds > 0 ? static_cast<double>(r.calls) / r.seconds : 0;
  r.p50Ms = percentile(ms, 0.50);
  r.p99Ms = percentile(ms, 0.99);
  return r;
}

// Engine, units, sessions, completed/failed, lost cases, calls per second without decimals, p50
// and p99 in ms, peak server memory in MB and seconds, in fixed widths so rows line up under one
// table head.
std::string describe(const CountyLoadOptions& o, const CountyLoadResult& r) {
  char line[256];
  std::snprintf(line, sizeof line, "| %-7s | %5d | %8d | %5d/%-5d | %6ld | %8.0f | %4ld | %4ld | %8.1f | %6.1f |",
                o.mariaDbServer.empty() ? "SQLite" : "MariaDB", o.units, o.dbSessions, r.completed, r.failed,
                r.casesLost, r.callsPerSecond, r.p50Ms, r.p99Ms, static_cast<double>(r.peakServerKb) / 1024.0,
                r.seconds);
  return line;
}

}  // namespace casesync::testsupport
