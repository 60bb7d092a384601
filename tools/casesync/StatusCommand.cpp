// `casesync status`: the transfer status list without a screen.
//
// The window logic is the plug-in's own: the same look-up of the unit's
// current code, the same day refresh written back to the server, the same
// filters. The list is printed as a table on stdout; the report the print
// preview would show can be written as a PDF, painted by the same painter,
// on Qt's offscreen platform so that no display is needed.
#include <QGuiApplication>

#include <filesystem>
#include <optional>
#include <iostream>
#include <string>

#include "LocalDatabase.h"
#include "RightsOption.h"
#include "StatusConsoleView.h"
#include "Subcommand.h"
#include "TraceOption.h"
#include "db/Connection.h"
#include "host/ConfigHostServices.h"
#include "status/DataTransfer.h"
#include "status/ProductionDataTranRemote.h"
#include "status/StatusTable.h"
#include "text/SystemClock.h"
#include "ui/status/QRInfoPainter.h"

namespace casesync::cli {

namespace {

constexpr const char* kStatusHelp = R"(usage: casesync status --host-dir DIR --unit CODE [--rights N] [--local CONNSTR]
                       [--state all|ok|failed] [--days N] [--pdf FILE]
                       [--trace FILE [--trace-values]]

Lists the running unit and every unit below it with the date of its last
upload, the days since, what the upload reported and how it ended, as the
transfer status window does: the day counts are brought up to date on the
upper-level server first, then the list is filtered and printed on stdout.

  --host-dir DIR    folder of the host program: INI/KVINI.ini below it
                    (default: the current folder)
  --unit CODE       code of the running unit (required)
  --rights N        user rights byte of the host's shared record, 0-255; the
                    query needs bit 1 (2), the report bit 3 (8) (default 10)
  --local CONNSTR   the local database (default: Provider=SQLite;Data Source=local.db
                    in DIR)
  --state S         all (default), ok (状态 T) or failed (状态 F)
  --days N          only units whose last upload is N or more days ago
  --pdf FILE        also write the printed report (A4) to FILE
)";

// After the trace options (kTraceHelp), which run shares.
constexpr const char* kStatusHelpEnd = R"(  --help            this text

Message boxes the window would show are printed on stderr as "[caption] text".

Exit status:
  0   the list was printed (and the report written)
  1   the list could not be made: the unit has no current code in the local
      Department table, the line or the server failed, the threshold was
      refused, or the rights do not allow what was asked
  64  usage error
)";

struct StatusOptions {
  std::filesystem::path hostDir = ".";
  std::string unit;
  int rights = 10;
  std::string local;
  int checkOk = 0;
  std::string days;
  std::filesystem::path pdf;
  TraceOptions trace;
  bool help = false;
};

// Returns an empty text when the options are usable, else the problem.
std::string parseStatusOptions(Arguments args, StatusOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--trace-values") {
      o.trace.values = true;
      continue;
    }
    if (i + 1 >= args.size()) return "unknown argument or missing value: '" + std::string(arg) + "'";
    const std::string value(args[++i]);
    if (arg == "--host-dir") {
      o.hostDir = value;
    } else if (arg == "--unit") {
      o.unit = value;
    } else if (arg == "--local") {
      o.local = value;
    } else if (arg == "--days") {
      o.days = value;  // checked by the window, as a pasted threshold is
    } else if (arg == "--pdf") {
      o.pdf = value;
    } else if (arg == "--trace") {
      o.trace.file = value;
    } else if (arg == "--rights") {
      const std::optional<int> rights = parseRightsByte(value);
      if (!rights) return rightsProblem(value);
      o.rights = *rights;
    } else if (arg == "--state") {
      if (value == "all") o.checkOk = 0;
      else if (value == "ok") o.checkOk = 1;
      else if (value == "failed") o.checkOk = 2;
      else return "--state must be all, ok or failed, not '" + value + "'";
    } else {
      return "unknown argument '" + std::string(arg) + "'";
    }
    if (value.empty() && arg != "--days") return std::string(arg) + " needs a value";
  }
  if (!o.help && o.unit.empty()) return "--unit is required";
  return traceProblem(o.trace);
}

int usage(std::ostream& err, const std::string& problem) {
  err << "casesync status: " << problem << "\n" << "try 'casesync status --help'\n";
  return ExitUsage;
}

}  // namespace

int runStatus(Arguments args, std::ostream& out, std::ostream& err) {
  StatusOptions o;
  if (const std::string problem = parseStatusOptions(args, o); !problem.empty()) return usage(err, problem);
  if (o.help) {
    out << kStatusHelp << kTraceHelp << kStatusHelpEnd;
    return ExitOk;
  }
  if (!std::filesystem::is_directory(o.hostDir)) return usage(err, "--host-dir '" + o.hostDir.string() + "' is not a folder");
  // The window hides the buttons the user has no right to; here they are refused.
  if ((o.rights & 2) == 0) {
    err << "casesync status: rights " << o.rights << " do not include the query (bit 1, value 2)\n";
    return ExitFailed;
  }
  if (!o.pdf.empty() && (o.rights & 8) == 0) {
    err << "casesync status: rights " << o.rights << " do not include printing (bit 3, value 8)\n";
    return ExitFailed;
  }
  if (o.local.empty()) o.local = defaultLocalConnection(o.hostDir);

  std::unique_ptr<db::StatementTrace> trace;  // outlives every connection that reports to it
  std::unique_ptr<db::Connection> local = openLocalDatabase("status", o.local, err);
  if (!local) return ExitFailed;
  if (!o.trace.file.empty()) {
    trace = openTrace("status", o.trace, "--unit " + o.unit + " --host-dir " + o.hostDir.string(), err);
    if (!trace) return ExitFailed;
    local = traceLocal(std::move(local), *trace);
  }

  StatusConsoleView view(err, o.days, o.checkOk);
  host::ConfigHostServices host(o.hostDir, host::ShareData{o.unit, static_cast<std::uint8_t>(o.rights)});
  const text::SystemClock clock;
  status::TFormDataTran::RemoteFactory makeRemote = status::makeProductionDataTranRemote;
  if (trace)
    makeRemote = [&trace](status::TFormDataTran& w) { return status::makeTracedProductionDataTranRemote(w, *trace); };
  status::TFormDataTran window(status::TFormDataTran::Context{*local, view, host, clock, o.hostDir, makeRemote});
  window.KVServer().traceTo(trace.get());
  window.FormShow();
  if (window.CurrentUnitCode.empty()) {
    err << "casesync status: unit '" << o.unit << "' has no current code (现在编码) in the local Department table\n";
    return ExitFailed;
  }
  window.dispatch([&] { window.BitBtnQueryClick(); });
  if (view.complained()) return ExitFailed;
  out << status::formatStatusTable(window.rows());

  if (!o.pdf.empty()) {
    window.BitBtnPrintClick();
    // Fonts need a GUI application; the offscreen platform needs no display.
    int argc = 3;
    char name[] = "casesync", platformOption[] = "-platform", platform[] = "offscreen";
    char* argv[] = {name, platformOption, platform, nullptr};
    const QGuiApplication application(argc, argv);
    ui::writeQRInfoPdf(o.pdf, *view.report());
    err << "casesync status: report written to " << o.pdf.string() << "\n";
  }
  return ExitOk;
}

}  // namespace casesync::cli
