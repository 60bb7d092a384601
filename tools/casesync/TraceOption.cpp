/*
 * Checks that the trace options fit together, opens the statement trace with its header line, and
 * wraps a local connection so its statements are traced.
 */
#include "TraceOption.h"

#include "db/TracingConnection.h"

namespace casesync::cli {

std::string traceProblem(const TraceOptions& options) {
  if (options.values && options.file.empty()) return "--trace-values needs --trace FILE";
  return {};
}

std::unique_ptr<db::StatementTrace> openTrace(std::string_view command, const TraceOptions& options,
                                              std::string_view what, std::ostream& err) {
  try {
    auto trace = std::make_unique<db::StatementTrace>(options.file, options.values);
    trace->header("casesync " + std::string(command) + " " + std::string(what));
    return trace;
  } catch (const std::exception& e) {
    err << "casesync " << command << ": " << e.what() << "\n";
    return nullptr;
  }
}

std::unique_ptr<db::Connection> traceLocal(std::unique_ptr<db::Connection> local, db::StatementTrace& trace) {
  return std::make_unique<db::TracingConnection>(std::move(local), trace, "local");
}

}  // namespace casesync::cli
