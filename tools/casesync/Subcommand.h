// The subcommands of the casesync tool. Each lives in a file of its own and
// is listed in main.cpp's table; a subcommand gets its arguments (without the
// tool and subcommand names) and the two output streams, and returns the
// process exit code. Single-threaded.
#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace casesync::cli {

using Arguments = std::span<const std::string_view>;

struct Subcommand {
  std::string_view name;
  std::string_view usage;    // arguments, for the help text
  std::string_view summary;  // one line
  int (*run)(Arguments args, std::ostream& out, std::ostream& err);
  int errorExit;  // the exit code when an error escapes run(): what "failed" means for this command
};

// The value that follows the option at args[i]: moves i onto it and copies
// it to `out`; false, with i where it was, when the option comes last.
inline bool optionValue(Arguments args, std::size_t& i, std::string& out) {
  if (i + 1 >= args.size()) return false;
  out = std::string(args[++i]);
  return true;
}

// Exit codes shared by the subcommands; 64 is the usual code for a usage error.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;  // the command could not do what was asked
inline constexpr int ExitUsage = 64;  // wrong arguments
// `run` says how the run ended (RunOutcome); 1 there means the window closed
// before any run, so an error that ends it is "interrupted" instead.
inline constexpr int ExitRunInterrupted = 2;

int runScramble(Arguments args, std::ostream& out, std::ostream& err);
int runUnscramble(Arguments args, std::ostream& out, std::ostream& err);
int runRun(Arguments args, std::ostream& out, std::ostream& err);
int runStatus(Arguments args, std::ostream& out, std::ostream& err);
int runDoctor(Arguments args, std::ostream& out, std::ostream& err);

}  // namespace casesync::cli
