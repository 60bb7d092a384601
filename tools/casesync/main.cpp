// casesync: the headless front end. `casesync <subcommand> [arguments]`.
#include <array>
#include <iostream>
#include <string_view>
#include <vector>

#include "Subcommand.h"

namespace {

using casesync::cli::Subcommand;

// errorExit is returned when run throws; run uses ExitRunInterrupted because its exit code 1
// already means the window closed before any run.
constexpr std::array kSubcommands{
    Subcommand{"scramble", "VALUE",
               "print VALUE (UTF-8) in the scrambled form stored in the configuration file",
               casesync::cli::runScramble, casesync::cli::ExitFailed},
    Subcommand{"unscramble", "STORED", "print the plain text of a scrambled configuration value",
               casesync::cli::runUnscramble, casesync::cli::ExitFailed},
    Subcommand{"run", "--host-dir DIR --unit CODE [--rights N] [--local CONNSTR] [--yes|--no] [--summary-json FILE] "
               "[--trace FILE [--trace-values]]",
               "perform one synchronisation run and print the message log (see casesync run --help)",
               casesync::cli::runRun, casesync::cli::ExitRunInterrupted},
    Subcommand{"status",
               "--host-dir DIR --unit CODE [--rights N] [--local CONNSTR] [--state all|ok|failed] [--days N] [--pdf FILE] "
               "[--trace FILE [--trace-values]]",
               "list the transfer status of the unit and the units below it (see casesync status --help)",
               casesync::cli::runStatus, casesync::cli::ExitFailed},
    Subcommand{"doctor", "--host-dir DIR [--unit CODE] [--local CONNSTR]",
               "check the configuration, databases, servers and line a run needs, changing nothing",
               casesync::cli::runDoctor, casesync::cli::ExitFailed},
};

// The help is written to stdout for an explicit request and to stderr after bad input.
void printHelp(std::ostream& out) {
  out << "usage: casesync <subcommand> [arguments]\n\n";
  for (const Subcommand& c : kSubcommands) out << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is dropped; the views point into argv, which lives as long as the process.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // Calling with no arguments at all is a usage error, so the help goes to stderr with exit 64;
  // "help", "--help" or "-h" goes to stdout with exit 0.
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    printHelp(args.empty() ? std::cerr : std::cout);
    return args.empty() ? casesync::cli::ExitUsage : casesync::cli::ExitOk;
  }
  for (const Subcommand& c : kSubcommands) {
    if (c.name == args[0]) {
      try {
        // The subcommand sees only what follows its name: "casesync status --unit 12" passes
        // {"--unit", "12"}.
        return c.run(std::span(args).subspan(1), std::cout, std::cerr);
      } catch (const std::exception& e) {
        // An exception escaping run is reported under the subcommand's name instead of ending the
        // process.
        std::cerr << "casesync " << c.name << ": " << e.what() << "\n";
        return c.errorExit;
      }
    }
  }
  // Names must match exactly, so "Status" is unknown and gets the full help on stderr.
  std::cerr << "casesync: unknown subcommand \"" << args[0] << "\"\n\n";
  printHelp(std::cerr);
  return casesync::cli::ExitUsage;
}
