// RunSummary: what one synchronisation run did, step by step, for a
// monitoring system — per step the cases it read, wrote and failed on and
// the lines with which it reported its failures in the message log. Lines
// no step owns (the link, the server connection) belong to the run.
//
// RunRecorder fills it: a step opens its record (StepRecording), counts
// where it already counts, and the run context adds each failure line it
// logs. Counts given while no step is open are dropped: they belong to no
// step.
//
// The run context owns the recorder; user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace casesync::run {

namespace step {
inline constexpr std::string_view Download = "download";
inline constexpr std::string_view Upload = "upload";
inline constexpr std::string_view Forward = "forward";  // one record per level, keyed by its 日期标志
inline constexpr std::string_view AppServerDownload = "appserver-download";
inline constexpr std::string_view AppServerUpload = "appserver-upload";
}  // namespace step

struct StepSummary {
  std::string step;
  std::string level;  // forwarding: the level's key; empty for every other step
  std::int64_t read = 0;     // cases the step found to send or fetch
  std::int64_t written = 0;  // cases it wrote to the other side
  std::int64_t failed = 0;   // cases refused or not written because of an error
  std::vector<std::string> failures;  // its failure lines, without timestamp or surrounding blanks
};

struct RunSummary {
  std::vector<StepSummary> steps;
  std::vector<std::string> failures;  // failure lines logged while no step was open
};

class RunRecorder {
 public:
  void beginStep(std::string_view step, std::string_view level = {});
  void endStep() { open_ = false; }

  void read(std::int64_t n = 1) { count(&StepSummary::read, n); }
  void written(std::int64_t n = 1) { count(&StepSummary::written, n); }
  void failed(std::int64_t n = 1) { count(&StepSummary::failed, n); }
  void failureLine(std::string_view text);

  const RunSummary& summary() const { return summary_; }

 private:
  void count(std::int64_t StepSummary::*counter, std::int64_t n);

  RunSummary summary_;
  bool open_ = false;
};

// A step's record, open for as long as this object lives, so that the lines
// logged after the step (however it ended) are not taken for its own.
class StepRecording {
 public:
  StepRecording(RunRecorder& recorder, std::string_view step, std::string_view level = {}) : recorder_(recorder) {
    recorder_.beginStep(step, level);
  }
  ~StepRecording() { recorder_.endStep(); }
  StepRecording(const StepRecording&) = delete;
  StepRecording& operator=(const StepRecording&) = delete;

 private:
  RunRecorder& recorder_;
};

}  // namespace casesync::run
