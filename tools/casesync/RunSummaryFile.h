// RunSummaryFile: `casesync run --summary-json FILE` — what a run did as one
// JSON object for a monitoring system or a county dashboard: start and end
// time, mode and line kind, per step the cases read, written and failed with
// the step's failure lines, the lines no step owns, and the exit status.
//
// The object is written whole to a file beside FILE and renamed over it, so
// a reader finds the previous summary or this one, never part of one. The
// file is made before the run starts, so that a folder that cannot take it
// is found before anything is sent.
//
// Owns the file beside FILE until it is renamed or dropped. One thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "run/RunSummary.h"

namespace casesync::cli {

struct RunReport {
  std::chrono::system_clock::time_point start, end;
  std::string unit;
  bool appServerMode = false;
  std::string lineKind;  // "internet", "telephone" or "none"
  const run::RunSummary& summary;
  std::string error;  // the error that ended the run, if any
  int exitStatus = 0;
};

nlohmann::ordered_json summaryJson(const RunReport& report);

// The line kind of the host folder's configuration, as the summary names it.
std::string summaryLineKind(const std::filesystem::path& hostDir);

class SummaryFile {
 public:
  explicit SummaryFile(std::filesystem::path file);
  ~SummaryFile();  // drops the file beside FILE when it was not renamed
  SummaryFile(const SummaryFile&) = delete;
  SummaryFile& operator=(const SummaryFile&) = delete;

  // Makes the file beside FILE; an empty text when it could, else the problem.
  std::string prepare();
  // Writes the object and renames it over FILE; an empty text when done, else the problem.
  std::string commit(const nlohmann::ordered_json& object);

 private:
  std::filesystem::path file_;
  std::filesystem::path temporary_;
  std::ofstream out_;
};

}  // namespace casesync::cli
