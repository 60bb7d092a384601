// Peak memory of reading 10 000 and 100 000 rows through a db::Cursor.
//
// The rows (about half a kilobyte each, Chinese text) are generated inside
// SQLite first, so the generation does not raise the high-water mark; then
// the cursor reads every column of every row as text. If rows were buffered,
// the peak after 100 000 rows would exceed the one after 10 000 by some
// 45 MB. Also prints what the T-SQL rewrite of one forwarding statement costs.
//
//   ./build/bench_cursor_memory [folder for the scratch database]

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "db/Connection.h"
#include "db/TsqlDialect.h"

namespace {

long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

void generate(const std::string& file, int rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot create " + file);
  std::string columns, values;
  for (int c = 0; c < 12; ++c) {
    columns += (c ? "," : "") + std::string("c") + std::to_string(c) + " varchar(60)";
    values += std::string(c ? "," : "") + "printf('%08d 接种疫苗批号医师位置登记 %d', x, " + std::to_string(c) + ")";
  }
  std::string sql = "PRAGMA journal_mode=WAL; create table t(id int primary key, " + columns +
                    "); insert into t with recursive n(x) as (select 1 union all select x+1 from n where x<" +
                    std::to_string(rows) + ") select x, " + values + " from n;";
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    sqlite3_close(db);
    throw std::runtime_error(msg);
  }
  sqlite3_close(db);
}

// Reads `rows` rows, every column as text; returns the bytes seen.
std::size_t readAll(casesync::db::Connection& db, int rows) {
  auto c = db.query("select top " + std::to_string(rows) + " * from t order by id");
  std::size_t bytes = 0;
  while (c->next())
    for (std::size_t i = 0; i < c->columnCount(); ++i) bytes += c->text(i).size();
  return bytes;
}

void rewriteCost() {
  std::string set, values;
  for (int c = 0; c < 80; ++c) {
    set += "列" + std::to_string(c) + " = '值''" + std::to_string(c) + "',";
    values += "值" + std::to_string(c) + "','";
  }
  set.pop_back();
  values.resize(values.size() - 2);
  const std::string batch = "IF (SELECT COUNT(*) FROM Child WHERE 儿童内码 = '1')>0  BEGIN   UPDATE Child SET " + set +
                            " WHERE 儿童内码 = '1' END ELSE  BEGIN   INSERT INTO Child VALUES('" + values + ")  END";
  const int n = 2000;
  auto start = std::chrono::steady_clock::now();
  std::size_t sink = 0;
  for (int i = 0; i < n; ++i) sink += casesync::db::planTsqlForSqlite(batch).size();
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / n;
  std::printf("rewrite of an 80-column IF batch (%zu bytes): %.1f us each (%zu)\n", batch.size(), us, sink / n);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const fs::path file = dir / "casesync_cursor_memory.db";
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  try {
    generate(file.string(), 100'000);
    auto db = casesync::db::openConnection("Provider=SQLite;Data Source=" + file.string());
    std::printf("database: %.1f MB on disk\n", static_cast<double>(fs::file_size(file)) / 1e6);
    std::printf("before reading:        peak %6ld kB, now %6ld kB\n", statusKb("VmHWM:"), statusKb("VmRSS:"));
    for (int rows : {10'000, 100'000}) {
      std::size_t bytes = readAll(*db, rows);
      std::printf("after %6d rows (%5.1f MB of text): peak %6ld kB, now %6ld kB\n", rows,
                  static_cast<double>(bytes) / 1e6, statusKb("VmHWM:"), statusKb("VmRSS:"));
    }
    rewriteCost();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_cursor_memory: %s\n", e.what());
    return 1;
  }
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  return 0;
}
