// The --trace FILE and --trace-values options of the commands that play the
// host: opening the statement trace with its header line, and wrapping the
// local database so that its statements join the trace under "local". The
// command owns the trace and hands it to the window; the command's thread.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "db/Connection.h"
#include "db/StatementTrace.h"

namespace casesync::cli {

struct TraceOptions {
  std::filesystem::path file;  // empty: no trace
  bool values = false;         // --trace-values: literal values unmasked
};

inline constexpr const char* kTraceHelp =
    R"(  --trace FILE      append every statement sent (connection, statement, time
                    taken, rows, errors) to FILE, created readable by its owner
                    only; literal values are masked as ? and passwords never
                    written
  --trace-values    write the literal values in the trace unmasked (they are
                    children's personal data: use only where that is allowed)
)";

// "" when the options go together, else the problem.
std::string traceProblem(const TraceOptions& options);

// The trace with its header "casesync COMMAND <what>" written, or null after
// "casesync COMMAND: cannot open the trace file …" on `err`.
std::unique_ptr<db::StatementTrace> openTrace(std::string_view command, const TraceOptions& options,
                                              std::string_view what, std::ostream& err);

// `local` reporting to `trace` under "local".
std::unique_ptr<db::Connection> traceLocal(std::unique_ptr<db::Connection> local, db::StatementTrace& trace);

}  // namespace casesync::cli
