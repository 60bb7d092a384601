/*
 * Turns a finished run's report into an ordered JSON object and puts it in the requested file by
 * way of a temporary file. prepare must succeed before the run: it opens the temporary file beside
 * the target. commit writes it, closes it and renames it over the target. The destructor removes
 * the temporary file unless a successful rename has cleared its path. summaryLineKind names the
 * line kind from the host configuration's file type.
 */
#include "RunSummaryFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "config/ConfigFile.h"
#include "config/SettingValues.h"
#include "config/Settings.h"

namespace casesync::cli {

namespace {

// RFC 3339 local time with its offset: readable beside the log's local
// times, and unambiguous for a collector in another zone.
std::string rfc3339(std::chrono::system_clock::time_point t) {
  // localtime_r is the thread-safe form that fills a caller's struct.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // tm_gmtoff is in seconds east of UTC: -16200 becomes -270 minutes, printed as "-04:30".
  const long offset = local.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return std::string(text) + zone;
}

// ordered_json keeps keys in insertion order, so every step prints as step, level, read, written,
// failed, failures; level is left out when it is empty.
nlohmann::ordered_json stepJson(const run::StepSummary& step) {
  nlohmann::ordered_json out = {{"step", step.step}};
  if (!step.level.empty()) out["level"] = step.level;
  out["read"] = step.read;
  out["written"] = step.written;
  out["failed"] = step.failed;
  out["failures"] = step.failures;
  return out;
}

// Reads errno at the time of the call, so it must come right after the failing operation.
std::string systemProblem(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

nlohmann::ordered_json summaryJson(const RunReport& report) {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  for (const run::StepSummary& step : report.summary.steps) steps.push_back(stepJson(step));
  // Same key order in every summary: start, end, unit, mode, line, steps, failures, then error
  // when set, then exitStatus.
  nlohmann::ordered_json out = {{"start", rfc3339(report.start)},
                        {"end", rfc3339(report.end)},
                        {"unit", report.unit},
                        {"mode", report.appServerMode ? "appserver" : "direct"},
                        {"line", report.lineKind},
                        {"steps", std::move(steps)},
                        {"failures", report.summary.failures}};
  if (!report.error.empty()) out["error"] = report.error;
  out["exitStatus"] = report.exitStatus;
  return out;
}

std::string summaryLineKind(const std::filesystem::path& hostDir) {
  std::string fileType;
  try {
    // If the configuration cannot be read, the file type stays empty and lineKindOf decides from
    // that.
    fileType = config::ConfigFile::inHostDir(hostDir).ReadConfigString(config::setting::FileType);
  } catch (const std::exception&) {
    // No readable configuration: no line is brought up either.
  }
  switch (config::lineKindOf(fileType)) {
    case config::LineKind::Internet:
      return "internet";
    case config::LineKind::Telephone:
      return "telephone";
    case config::LineKind::Other:
      break;
  }
  return "none";
}

SummaryFile::SummaryFile(std::filesystem::path file) : file_(std::move(file)) {
  // Hidden, tagged with the PID, and in the target's folder so the rename stays on one filesystem:
  // out/sum.json uses out/.sum.json.1234.tmp.
  temporary_ = file_.parent_path() / ("." + file_.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
}

SummaryFile::~SummaryFile() {
  // An empty path means commit renamed the file, so there is nothing to remove.
  if (temporary_.empty()) return;
  out_.close();
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
}

std::string SummaryFile::prepare() {
  out_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!out_) return systemProblem("cannot write '" + temporary_.string() + "'");
  return {};
}

std::string SummaryFile::commit(const nlohmann::ordered_json& object) {
  // Texts from the databases are meant to be UTF-8; a byte that is not is
  // replaced rather than losing the whole summary.
  out_ << object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  out_.close();
  // Checking after close also catches write failures that were still buffered.
  if (!out_) return systemProblem("cannot write '" + temporary_.string() + "'");
  if (std::rename(temporary_.c_str(), file_.c_str()) != 0)
    return systemProblem("cannot rename '" + temporary_.string() + "' to '" + file_.string() + "'");
  // Clearing the path stops the destructor from deleting the renamed file.
  temporary_.clear();
  return {};
}

}  // namespace casesync::cli
