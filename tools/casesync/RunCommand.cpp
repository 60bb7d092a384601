// `casesync run`: one synchronisation run without a screen.
//
// The host program's folder holds INI/KVINI.ini and txt/; the local database
// is a connection string (a SQLite file in that folder unless told
// otherwise). The window logic is the plug-in's own; only the screen is a
// console, and the Connect click is made by this command.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <iostream>
#include <string>

#include "ConsoleView.h"
#include "LocalDatabase.h"
#include "RightsOption.h"
#include "RunSummaryFile.h"
#include "Subcommand.h"
#include "TraceOption.h"
#include "UnitOptions.h"
#include "db/Connection.h"
#include "host/ConfigHostServices.h"
#include "transfer/HeadlessRun.h"
#include "net/NetworkLink.h"
#include "text/SystemClock.h"
#include "transfer/ProductionSteps.h"

namespace casesync::cli {

namespace {

// finish returns the outcome's numeric value as the exit status, so this ties ExitRunInterrupted
// to that value.
static_assert(ExitRunInterrupted == static_cast<int>(transfer::RunOutcome::Interrupted));

// The full help is this text, then kTraceHelp, then kRunHelpEnd.
constexpr const char* kRunHelp = R"(usage: casesync run --host-dir DIR --unit CODE [--rights N] [--local CONNSTR] [--yes|--no]
                    [--summary-json FILE] [--trace FILE [--trace-values]]

Performs one synchronisation run of the case transfer window, as a click on
its Connect button does, and prints the window's message log on stdout.

  --host-dir DIR    folder of the host program: INI/KVINI.ini and txt/ below it
                    (default: the current folder)
  --unit CODE       code of the running unit (required)
  --rights N        user rights byte of the host's shared record, 0-255 (default 0)
  --local CONNSTR   the local database (default: Provider=SQLite;Data Source=local.db
                    in DIR)
  --yes, --no       answer every yes/no message box so (default: the box's
                    default button); each box is printed on stderr as
                    "[caption] text"
  --summary-json FILE
                    at the end, write what the run did as one JSON object to
                    FILE for a monitoring system: start and end time, mode,
                    line kind, per step the cases read, written and failed
                    with the step's failure lines, and the exit status. FILE
                    is replaced whole (written beside it, then renamed); when
                    it cannot be written, an exit status of 0 becomes 2
)";

// After the trace options (kTraceHelp), which status shares.
constexpr const char* kRunHelpEnd = R"(  --help            this text

When stderr is a terminal, a progress line there shows the gauge's counts and
an estimate of the time left. Files the steps write with relative names
(LogDataTrans.log, ...) land in the current folder.

Exit status:
  0   the run completed and no step reported a failure
  3   the run completed and a step reported a failure (the log says which)
  1   the window closed before any run (failed pre-flight check, or no
      Connect button because the server addresses point at this computer)
  2   an error ended the run or kept it from starting
  64  usage error
)";

struct RunOptions : UnitOptions {
  // Unlike doctor, run defaults the host folder to the current folder.
  RunOptions() { hostDir = "."; }
  int rights = 0;
  BoxAnswerPolicy answers = BoxAnswerPolicy::Default;
  TraceOptions trace;
  std::filesystem::path summaryJson;
};

int usage(std::ostream& err, const std::string& problem) {
  err << "casesync run: " << problem << "\n" << "try 'casesync run --help'\n";
  return ExitUsage;
}

// Returns an empty text when the options are usable, else the problem.
std::string parseOptions(Arguments args, RunOptions& options) {
  // Repeating the same choice ("--yes --yes") is accepted, but "--yes --no" is refused.
  bool answered = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg(args[i]);
    std::string v;
    // An empty result means the unit option was taken; nothing back means the argument falls
    // through to the run-only options.
    if (const std::optional<std::string> taken = takeUnitOption(args, i, options)) {
      if (!taken->empty()) return *taken;
    } else if (arg == "--rights") {
      if (!optionValue(args, i, v)) return "--rights needs a number";
      const std::optional<int> rights = parseRightsByte(v);
      if (!rights) return rightsProblem(v);
      options.rights = *rights;
    } else if (arg == "--trace") {
      // An empty value is refused just like a missing one.
      if (!optionValue(args, i, v) || v.empty()) return "--trace needs a file";
      options.trace.file = v;
    } else if (arg == "--trace-values") {
      options.trace.values = true;
    } else if (arg == "--summary-json") {
      if (!optionValue(args, i, v) || v.empty()) return "--summary-json needs a file";
      options.summaryJson = v;
    } else if (arg == "--yes" || arg == "--no") {
      const BoxAnswerPolicy policy = arg == "--yes" ? BoxAnswerPolicy::Yes : BoxAnswerPolicy::No;
      if (answered && policy != options.answers) return "--yes and --no exclude each other";
      answered = true;
      options.answers = policy;
    } else {
      return "unknown argument '" + arg + "'";
    }
  }
  if (!options.help && options.unit.empty()) return "--unit is required";
  // After --unit, the trace options are checked; an empty text means all options are usable.
  return traceProblem(options.trace);
}

}  // namespace

int runRun(Arguments args, std::ostream& out, std::ostream& err) {
  RunOptions options;
  // Usage problems return before any summary file exists, so none is written for them.
  if (const std::string problem = parseOptions(args, options); !problem.empty()) return usage(err, problem);
  if (options.help) {
    out << kRunHelp << kTraceHelp << kRunHelpEnd;
    return 0;
  }
  if (!std::filesystem::is_directory(options.hostDir))
    return usage(err, "--host-dir '" + options.hostDir.string() + "' is not a folder");
  // The connection string is settled here so that both the open and its error message use the same
  // text.
  if (options.local.empty()) options.local = defaultLocalConnection(options.hostDir);

  // Taken before the database opens, so the summary's start time covers the open.
  const auto start = std::chrono::system_clock::now();
  std::optional<SummaryFile> summaryFile;
  if (!options.summaryJson.empty()) {
    summaryFile.emplace(options.summaryJson);
    // The temporary file is opened before the run, so an unwritable target is a usage error rather
    // than a lost summary after a long run.
    if (const std::string problem = summaryFile->prepare(); !problem.empty())
      return usage(err, "--summary-json: " + problem);
  }
  // The exit status, once the summary (when asked for) is written.
  const auto finish = [&](const transfer::HeadlessResult& result) {
    // Without --summary-json the outcome value is returned unchanged.
    int status = static_cast<int>(result.outcome);
    if (!summaryFile) return status;
    const RunReport report{start, std::chrono::system_clock::now(), options.unit, result.appServerMode,
                           summaryLineKind(options.hostDir), result.summary, result.error, status};
    // commit writes the temporary file and renames it over the target.
    if (const std::string problem = summaryFile->commit(summaryJson(report)); !problem.empty()) {
      err << "casesync run: the summary was not written: " << problem << "\n";
      // A clean status must not vouch for a summary a monitor will not find.
      if (status == 0) status = static_cast<int>(transfer::RunOutcome::Interrupted);
    }
    return status;
  };

  std::unique_ptr<db::StatementTrace> trace;  // outlives every connection that reports to it
  std::unique_ptr<db::Connection> local = openLocalDatabase("run", options.local, err);
  // openLocalDatabase has already printed the reason; the summary still records that the run never
  // started.
  if (!local) {
    transfer::HeadlessResult unopened;  // interrupted before the window existed
    unopened.error = "the local database could not be opened";
    return finish(unopened);
  }
  if (!options.trace.file.empty()) {
    // The last argument names the unit and host folder for the trace.
    trace = openTrace("run", options.trace, "--unit " + options.unit + " --host-dir " + options.hostDir.string(), err);
    if (!trace) {
      transfer::HeadlessResult untraced;  // interrupted before the window existed
      untraced.error = "the trace file could not be opened";
      return finish(untraced);
    }
    // The wrapped connection reports its statements to the trace.
    local = traceLocal(std::move(local), *trace);
  }

  // The progress line is drawn only when err is the process's std::cerr and file descriptor 2 is a
  // terminal; any other stream gets no bar.
  ConsoleView view(out, err, options.answers, &err == &std::cerr && ::isatty(STDERR_FILENO) == 1);
  // parseRightsByte limited the value to 0-255, so the narrowing loses nothing.
  host::ConfigHostServices host(options.hostDir, host::ShareData{options.unit, static_cast<std::uint8_t>(options.rights)});
  const text::SystemClock clock;
  const transfer::TFormUpDownChild::Context context{*local, view, host, clock, options.hostDir};
  // The dial-up window has no screen here: it dials at once and its texts
  // join the log.
  net::DefaultLinkServices link(config::ConfigFile::inHostDir(options.hostDir), view,
                                [&view](const std::string& text) { view.appendLog("[网络连接] " + text); });
  const transfer::HeadlessResult result = transfer::runHeadless(
      context, [&link, &trace](transfer::TFormUpDownChild& window) {
        window.run().traceTo(trace.get());
        return transfer::makeProductionStepsWithLink(window, link.services());
      });
  // The database is closed before the summary is committed and the status returned.
  local->close();

  // Each outcome except Completed gets one line on stderr.
  switch (result.outcome) {
    case transfer::RunOutcome::ClosedBeforeRun:
      err << "casesync run: the window closed before any run\n";
      break;
    case transfer::RunOutcome::Interrupted:
      err << "casesync run: the run did not complete"
                << (result.error.empty() ? std::string() : ": " + result.error) << "\n";
      break;
    case transfer::RunOutcome::CompletedWithFailures:
      err << "casesync run: the run completed; a step reported a failure (see the log)\n";
      break;
    case transfer::RunOutcome::Completed:
      break;
  }
  // Every path that reaches a run, or fails to start one, ends through finish.
  return finish(result);
}

}  // namespace casesync::cli
