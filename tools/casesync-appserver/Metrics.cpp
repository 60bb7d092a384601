/*
 * Counts finished calls for the /metrics page. record adds one call to three maps under one mutex,
 * and render reads all three under the same mutex to write the Prometheus text. Paths are first
 * turned into labels by pathLabel, so the maps only ever hold the wire contract's names and
 * "other".
 */
#include "Metrics.h"

#include <cstdio>
#include <initializer_list>

#include "appserver/Wire.h"



namespace casesync::appserver {

namespace {

bool oneOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (word == w) return true;
  return false;
}

// %.6g prints 0.0025 as "0.0025" and 1.0 as "1", which gives the bucket bounds short le labels.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

}  // namespace

std::string Metrics::pathLabel(std::string_view path) {
  namespace w = wire;
  bool known = path == w::Connect || path == "/health" || path == "/metrics";
  // A path under the method prefix is judged again here, and it counts only when the rest is one
  // of the three method names.
  if (path.starts_with(w::MethodPrefix))
    known = oneOf(path.substr(w::MethodPrefix.size()), {w::GetServerDateTime, w::GetChildData, w::pExeSql});
  if (path.starts_with(w::ProviderPrefix)) {
    std::string_view rest = path.substr(w::ProviderPrefix.size());
    const auto slash = rest.find('/');
    // Exactly one slash must split the rest: "OraAddProvider/open" is known, but
    // "OraAddProvider/open/x" leaves "open/x" after the slash and counts as "other".
    known = slash != std::string_view::npos && oneOf(rest.substr(0, slash), {w::OraAddProvider, w::OraPrdTranMain}) &&
            oneOf(rest.substr(slash + 1), {w::Open, w::Apply, w::Execute});
  }
  return known ? std::string(path) : "other";
}

void Metrics::record(std::string_view path, int status, double seconds, std::int64_t rows) {
  // The label is computed before the lock is taken, so the mutex covers only the map updates.
  const std::string label = pathLabel(path);
  std::lock_guard lock(mutex_);
  ++calls_[{label, status}];
  Durations& d = durations_[label];
  // The buckets are cumulative: a call of 0.003 s counts in 0.005 and every larger bound, and a
  // call over 5 s counts only in the count that render prints as +Inf.
  for (std::size_t i = 0; i < kBuckets.size(); ++i)
    if (seconds <= kBuckets[i]) ++d.buckets[i];
  ++d.count;
  d.sum += seconds;
  // A path appears in rows_ only after a call that moved rows, so a path without rows has no
  // rows_total line.
  if (rows > 0) rows_[label] += static_cast<std::uint64_t>(rows);
}

std::string Metrics::render(std::size_t sessionsInUse, std::size_t sessions) const {
  std::string out;
  std::lock_guard lock(mutex_);
  out += "# HELP casesync_appserver_calls_total Calls answered, by path and HTTP status.\n";
  out += "# TYPE casesync_appserver_calls_total counter\n";
  // std::map keeps the lines ordered by label and then status. Labels are put between quotes
  // unescaped because pathLabel only returns contract names or "other".
  for (const auto& [key, n] : calls_)
    out += "casesync_appserver_calls_total{path=\"" + key.first + "\",status=\"" +
           std::to_string(key.second) + "\"} " + std::to_string(n) + "\n";

  out += "# HELP casesync_appserver_call_duration_seconds Time from request to answer, by path.\n";
  out += "# TYPE casesync_appserver_call_duration_seconds histogram\n";
  for (const auto& [path, d] : durations_) {
    const std::string label = "path=\"" + path + "\"";
    for (std::size_t i = 0; i < kBuckets.size(); ++i)
      out += "casesync_appserver_call_duration_seconds_bucket{" + label + ",le=\"" + number(kBuckets[i]) + "\"} " +
             std::to_string(d.buckets[i]) + "\n";
    out += "casesync_appserver_call_duration_seconds_bucket{" + label + ",le=\"+Inf\"} " + std::to_string(d.count) +
           "\n";
    out += "casesync_appserver_call_duration_seconds_sum{" + label + "} " + number(d.sum) + "\n";
    out += "casesync_appserver_call_duration_seconds_count{" + label + "} " + std::to_string(d.count) + "\n";
  }

  out += "# HELP casesync_appserver_rows_total Rows returned or written, by path.\n";
  out += "# TYPE casesync_appserver_rows_total counter\n";
  for (const auto& [path, n] : rows_)
    out += "casesync_appserver_rows_total{path=\"" + path + "\"} " + std::to_string(n) + "\n";

  out += "# HELP casesync_appserver_db_sessions_in_use Database sessions serving a call now.\n";
  out += "# TYPE casesync_appserver_db_sessions_in_use gauge\n";
  out += "casesync_appserver_db_sessions_in_use " + std::to_string(sessionsInUse) + "\n";
  out += "# HELP casesync_appserver_db_sessions Database sessions the server may open.\n";
  out += "# TYPE casesync_appserver_db_sessions gauge\n";
  out += "casesync_appserver_db_sessions " + std::to_string(sessions) + "\n";
  return out;
}

}  // namespace casesync::appserver
