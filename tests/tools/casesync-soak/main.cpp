// casesync-soak: first one unit, its county server and a further level
// through many synchronisation runs with faults among them (UnitSoak); then
// a county of several units on one county server whose runs overlap, whose
// children move between units, with faults among the rounds (CountySoak).
// At the end of each, the proof that no case was lost, duplicated or
// misplaced on the way.
//
//   casesync-soak [--cases N] [--runs R] [--units U] [--seed S] [--dir D]
//                 [--edits E] [--look-back M] [--casesync PATH] [--appserver PATH|none]
//
// The county has U units (default 8; 0 or 1 leaves it out) of N/U cases
// each and R rounds; `--look-back M` sets the county units' [AppServer]
// DownLookBack (0 shows what a download without the margin loses).
// `--appserver none` leaves the application server out
// (for a build without it); the report says so. Exit status 0 only when
// both parts passed, 1 otherwise, 2 on a usage error or when the soak
// itself could not run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "CountySoak.h"
#include "UnitSoak.h"

namespace fs = std::filesystem;
using namespace casesync::soak;

namespace {

struct Options {
  std::size_t cases = 20000;
  int runs = 20;
  std::size_t units = 8;
  std::uint64_t seed = 0;
  std::size_t edits = 0;  // per edit round; 0: one per cent of the cases, at least 3
  int lookBack = -1;      // the county units' DownLookBack; below 0: not written
  fs::path dir = "soak";
  fs::path casesync = fs::path(CASESYNC_BINARY_DIR) / "tools" / "casesync" / "casesync";
  fs::path appserver = fs::path(CASESYNC_BINARY_DIR) / "tools" / "casesync-appserver" / "casesync-appserver";
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "casesync-soak: " << problem << "\n"
            << "usage: casesync-soak [--cases N] [--runs R] [--units U] [--seed S] [--dir D] [--edits E] "
               "[--look-back M] [--casesync PATH] [--appserver PATH|none]\n";
  std::exit(2);
}

void setOption(Options& o, const std::string& arg, const std::string& v) {
  if (arg == "--cases") o.cases = std::stoul(v);
  else if (arg == "--runs") o.runs = std::stoi(v);
  else if (arg == "--units") o.units = std::stoul(v);
  else if (arg == "--seed") o.seed = std::stoull(v);
  else if (arg == "--edits") o.edits = std::stoul(v);
  else if (arg == "--look-back") o.lookBack = std::stoi(v);
  else if (arg == "--dir") o.dir = v;
  else if (arg == "--casesync") o.casesync = v;
  else if (arg == "--appserver") o.appserver = v;
  else usage("unknown option " + arg);
}

Options parse(int argc, char** argv) {
  Options o;
  o.seed = std::random_device{}();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) usage(arg + " needs a value");
    const std::string v = argv[++i];
    try {
      setOption(o, arg, v);
    } catch (const std::logic_error&) {
      usage(arg + " needs a number, not '" + v + "'");
    }
  }
  if (o.cases < 10 || o.runs < 1) usage("at least 10 cases and 1 run");
  if (o.units > 99) usage("at most 99 units");
  if (o.edits == 0) o.edits = std::max<std::size_t>(3, o.cases / 100);
  // The programs start in the units' folders.
  o.casesync = fs::absolute(o.casesync);
  if (o.appserver != "none") o.appserver = fs::absolute(o.appserver);
  return o;
}

bool runBoth(const Options& o) {
  for (const auto& program : {o.casesync, o.appserver == "none" ? o.casesync : o.appserver})
    if (!fs::exists(program)) throw std::runtime_error(program.string() + " is missing; build it first");
  const bool unitPassed = runUnitSoak({o.cases, o.runs, o.edits, o.seed, o.dir / "unit", o.casesync, o.appserver});
  if (o.units < 2) return unitPassed;
  const std::size_t perUnit = std::max<std::size_t>(10, o.cases / o.units);
  const CountyOptions county{o.units, perUnit, o.runs, std::max<std::size_t>(3, o.edits / o.units),
                             o.seed,  o.dir / "county", o.casesync, o.appserver, o.lookBack};
  const bool countyPassed = runCountySoak(county);
  std::printf("%s\n", unitPassed && countyPassed ? "soak passed" : "soak FAILED");
  return unitPassed && countyPassed;
}

}  // namespace

int main(int argc, char** argv) {
  // One line per run as it ends, also when the report goes to a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const Options o = parse(argc, argv);
  try {
    return runBoth(o) ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "casesync-soak: %s\n", e.what());
    return 2;
  }
}
