// `casesync doctor`: checks an installation without changing it and prints
// one line per check — OK, WARN or FAIL, and what to do about a WARN or FAIL.
#include <filesystem>
#include <string>

#include "LocalDatabase.h"
#include "Subcommand.h"
#include "UnitOptions.h"
#include "doctor/Doctor.h"
#include "net/LocalIdentity.h"
#include "text/SystemClock.h"

namespace casesync::cli {

namespace {

// Printed as is for --help.
constexpr const char* kDoctorHelp = R"(usage: casesync doctor --host-dir DIR [--unit CODE] [--local CONNSTR]

Checks what a synchronisation run needs and prints one line per check:
OK, WARN or FAIL, and for WARN and FAIL what to do about it. Changes no file
and no row: databases are opened read-only where they allow it and only read.

  --host-dir DIR    folder of the host program, with INI/KVINI.ini below it
  --unit CODE       code of the running unit: also look for its Department row
  --local CONNSTR   the local database (default: Provider=SQLite;Data Source=local.db
                    in DIR)
  --help            this text

Exit status: 0 when no check failed (warnings allowed), 1 when one did,
64 on a usage error.
)";

// takeUnitOption decides each argument: nothing back means nobody takes it, a non-empty text is
// that option's problem, and an empty text means accepted. Success is an empty result.
std::string parseOptions(Arguments args, UnitOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::optional<std::string> taken = takeUnitOption(args, i, options);
    if (!taken) return "unknown argument '" + std::string(args[i]) + "'";
    if (!taken->empty()) return *taken;
  }
  // --help needs no host folder, so "casesync doctor --help" alone is valid.
  if (!options.help && options.hostDir.empty()) return "--host-dir is required";
  return {};
}

}  // namespace

int runDoctor(Arguments args, std::ostream& out, std::ostream& err) {
  UnitOptions options;
  // Parsing comes before the help check, so "--help --bogus" is still a usage error.
  if (const std::string problem = parseOptions(args, options); !problem.empty()) {
    err << "casesync doctor: " << problem << "\ntry 'casesync doctor --help'\n";
    return ExitUsage;
  }
  if (options.help) {
    out << kDoctorHelp;
    return ExitOk;
  }
  // A missing folder is reported once as a usage error, and no check is run.
  if (!std::filesystem::is_directory(options.hostDir)) {
    err << "casesync doctor: --host-dir '" << options.hostDir.string() << "' is not a folder\n";
    return ExitUsage;
  }
  const net::LocalIdentity identity;
  const text::SystemClock clock;
  // Without --local, the database is local.db in the host folder.
  const doctor::DoctorSetup setup{config::ConfigFile::inHostDir(options.hostDir), options.unit,
                                  options.local.empty() ? defaultLocalConnection(options.hostDir) : options.local,
                                  identity, clock};
  const doctor::CheckReport report = doctor::runDoctor(setup);
  report.print(out);
  // The exit status comes from the report.
  return report.exitStatus();
}

}  // namespace casesync::cli
