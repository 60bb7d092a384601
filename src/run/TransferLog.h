// TransferLog: the lines of the last download or upload step, saved as
// "LogDataTrans.log" in the process's current folder when the step ends:
// the file is replaced, lines end in CR LF, text in GBK. Owned by the step
// that creates it; user-interface thread only.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace casesync::run {

class TransferLog {
 public:
  static constexpr const char* kFileName = "LogDataTrans.log";

  TransferLog() = default;
  TransferLog(const TransferLog&) = delete;
  TransferLog& operator=(const TransferLog&) = delete;
  ~TransferLog();  // removes a scratch file that was never saved

  void add(std::string line);
  // The lines held in memory: all of them, unless the log spools (below).
  const std::vector<std::string>& lines() const { return lines_; }

  // For a step whose list grows with the number of cases (the download adds
  // a line or two per case): from now on lines go to a scratch file beside
  // `file` as they are added instead of staying in memory, those added before
  // first. save() then moves the scratch file into place. When the scratch
  // file cannot be made the lines stay in memory, as without this call.
  void spoolTo(const std::filesystem::path& file = kFileName);

  // Replaces `file` (default: the name above, relative to the current folder)
  // and empties the list. Returns false when the file could not be written.
  bool save(const std::filesystem::path& file = kFileName);

 private:
  std::vector<std::string> lines_;
  std::ofstream spool_;
  std::filesystem::path spoolFile_;
};

}  // namespace casesync::run
