// What the benchmarks measure, read the same way by each of them: the
// process's resident memory and its high-water mark from /proc, and wall
// beside processor time. On a machine shared with other work the wall clock
// also counts other programs; the processor time counts only this process
// (SQLite included, which runs inside it). Header only; one thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace casesync::bench {

// Processor seconds (user and system) another process has used, from
// /proc/PID/stat; 0 when it cannot be read.
inline double processCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in kB; -1 when absent.
inline long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

// Starts a new high-water mark ("VmHWM:") from the present resident size.
// Memory freed by earlier work (building the databases, a smaller size's
// run) is handed back to the system first: the allocator keeps it otherwise,
// and the mark would report it as the step's own.
inline void resetPeakMemory() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct Stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
  double wallSeconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(); }
  double cpuSeconds() const { return static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC; }
};

// One row of the table `make bench` prints (scripts/bench gathers the rows
// of every benchmark): the step, the cases it handled, its wall and
// processor seconds and peak resident memory, and the wall and processor
// seconds of the bare statements on the same databases, the round trips to
// the server per case (counted: statements or calls sent) and the bytes per
// case on the wire (application-server path). A figure a benchmark does not
// measure is passed as a negative number.
inline void printTableRow(const char* step, std::size_t cases, double wall, double cpu, long peakKb, double floorWall,
                          double floorCpu, double roundTripsPerCase, double bytesPerCase = -1) {
  std::printf("bench-row\t%s\t%zu\t%.4f\t%.4f\t%ld\t%.4f\t%.4f\t%.4f\t%.1f\n", step, cases, wall, cpu, peakKb,
              floorWall, floorCpu, roundTripsPerCase, bytesPerCase);
  std::fflush(stdout);
}

// The command line of the step benchmarks: `[--rounds R] [N ...]`. Each size
// runs the step and its floor R times, taking turns on fresh copies, and the
// best of each counts: other work on the machine only ever adds time, so the
// best round is the one that measured the code.
struct BenchArgs {
  std::vector<std::size_t> sizes;
  int rounds = 3;

  BenchArgs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      if (std::string(argv[i]) == "--rounds" && i + 1 < argc)
        rounds = std::max(1, std::stoi(argv[++i]));
      else
        sizes.push_back(std::stoul(argv[i]));
    }
    if (sizes.empty()) sizes = {10000, 100000};
  }
};

}  // namespace casesync::bench
