// casesync-fixtures: builds a unit's sample local database and its upper-level
// server database (SQLite files) from generated cases and prints a summary.
//
//   casesync-fixtures [--cases N] [--seed S] [--unit CODE] FOLDER
//
// Writes FOLDER/local.db and FOLDER/server.db, replacing earlier ones.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "db/Connection.h"
#include "fixtures/SampleDatabases.h"
#include "support/SqliteFile.h"

namespace {

using namespace casesync;

// The sample options keep their defaults except where a flag sets them; folder is the one
// positional argument.
struct Arguments {
  fixtures::SampleOptions sample;
  std::filesystem::path folder;
};

// Also reached by -h with an empty problem, so asking for help exits with 64 too.
[[noreturn]] void usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "casesync-fixtures: " << problem << "\n";
  std::cerr << "usage: casesync-fixtures [--cases N] [--seed S] [--unit CODE] FOLDER\n";
  std::exit(64);  // the usual code for a usage error
}

// Parses the whole text as N: trailing characters, a value out of N's range or a minus sign on an
// unsigned type all end in the usage error.
template <class N>
N number(std::string_view option, std::string_view text) {
  N value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) usage(std::string(option) + " needs a whole number");
  return value;
}

Arguments parse(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Consumes the next argument and advances i, so a value is never read again as an option or
    // the folder; "--seed -5" passes "-5" to number, which rejects it.
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) usage(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--cases") {
      a.sample.cases = number<std::size_t>(arg, value());
    } else if (arg == "--seed") {
      a.sample.generator.seed = number<std::uint64_t>(arg, value());
    } else if (arg == "--unit") {
      a.sample.generator.unitCode = std::string(value());
    } else if (arg == "-h" || arg == "--help") {
      usage("");
    } else if (!arg.empty() && arg[0] == '-') {
      usage("unknown option " + std::string(arg));
    } else if (a.folder.empty()) {
      a.folder = arg;
    } else {
      usage("only one folder");
    }
  }
  if (a.folder.empty()) usage("no folder given");
  return a;
}

// A fresh file: the sample is rebuilt from scratch, never appended to.
std::filesystem::path freshDatabase(const std::filesystem::path& folder, const char* name) {
  std::filesystem::path file = folder / name;
  // Removes the database and its -wal, -shm and -journal side files, so no file left by an earlier
  // run sits beside the new one; a file that is not there is skipped.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + suffix);
  return file;
}

std::int64_t count(db::Connection& connection, const std::string& sql) {
  auto cursor = connection.query(sql);
  // A query that returns no row counts as 0.
  return cursor->next() ? cursor->integer(std::size_t{0}) : 0;
}

// Prints each table's row count, then the Child cases grouped by their status letter in letter
// order.
void summarise(db::Connection& connection, const std::filesystem::path& file, const std::vector<const char*>& tables) {
  std::cout << file.string() << "\n";
  for (const char* table : tables)
    std::printf("  %-14s %8lld\n", table, static_cast<long long>(count(connection, std::string("select count(*) from ") + table)));
  std::cout << "  Child by 数据状态:";
  auto letters = connection.query("select 数据状态, count(*) from Child group by 数据状态 order by 数据状态");
  while (letters->next()) std::cout << "  " << letters->text(std::size_t{0}) << " " << letters->integer(std::size_t{1});
  std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args = parse(argc, argv);
  try {
    // Succeeds without change when the folder already exists.
    std::filesystem::create_directories(args.folder);
    auto localFile = freshDatabase(args.folder, "local.db");
    auto serverFile = freshDatabase(args.folder, "server.db");
    auto local = testsupport::openSqliteFile(localFile);
    auto server = testsupport::openSqliteFile(serverFile);
    fixtures::buildSampleLocalDatabase(*local, args.sample);
    fixtures::buildSampleServerDatabase(*server, args.sample);

    std::cout << "unit " << args.sample.generator.unitCode << ", seed " << args.sample.generator.seed
              << ", last download " << fixtures::sampleLastDownload(args.sample) << "\n";
    // The local sample has more tables than the server one, so the two summaries list different
    // tables.
    summarise(*local, localFile, {"Child", "child_jj", "Rqbz", "Department", "qtsd", "YMGL", "ChildDownLog"});
    // Cases marked X or T, and D cases whose upload flag is '1', make up the pending count.
    std::cout << "  pending upload: "
              << count(*local, "select count(儿童内码) from Child where (数据状态 in ('X','T') or (数据状态='D' and 上传标志='1'))")
              << "\n";
    summarise(*server, serverFile, {"Child", "child_jj", "Department"});
    return 0;
  } catch (const casesync::db::Error& e) {
    std::cerr << "casesync-fixtures: database error " << e.sqlState() << ": " << e.what() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "casesync-fixtures: " << e.what() << "\n";
  }
  // Reached only after an error was caught and reported.
  return 1;
}
