// Metrics: the figures casesync-appserver shows operators at GET /metrics, in
// the Prometheus text format: calls by path and status, call durations by
// path, rows moved by path, and database sessions in use.
//
// Paths are counted under the names of the wire contract only; any other path
// counts as "other", so a caller cannot fill the figures with texts of its
// own. Nothing of a call's content (commands, rows, tokens) is kept.
// record() and render() may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace casesync::appserver {

class Metrics {
 public:
  // One finished call: its path as requested, HTTP status, duration, and the
  // rows it returned or wrote (0 when none).
  void record(std::string_view path, int status, double seconds, std::int64_t rows);

  // The whole exposition, with the session figures the caller reads off its pool.
  std::string render(std::size_t sessionsInUse, std::size_t sessions) const;

  // The label a request path is counted under.
  static std::string pathLabel(std::string_view path);

 private:
  static constexpr std::array<double, 11> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                      0.1,   0.25,   0.5,   1.0,  5.0};
  struct Durations {
    std::array<std::uint64_t, kBuckets.size()> buckets{};
    std::uint64_t count = 0;
    double sum = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::uint64_t> calls_;
  std::map<std::string, Durations> durations_;
  std::map<std::string, std::uint64_t> rows_;
};

}  // namespace casesync::appserver
