// TransferLog: the lines of the last download or upload step, saved as
// "LogDataTrans.log" in the process's current folder when the step ends:
// the file is replaced, lines end in CR LF, text in GBK. Owned by the step
// that creates it; user-interface thread only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace casesync {

class TransferLog {
 public:
  static constexpr const char* kFileName = "LogDataTrans.log";

  void add(std::string line) { lines_.push_back(std::move(line)); }
  const std::vector<std::string>& lines() const { return lines_; }

  // Replaces `file` (default: the name above, relative to the current folder)
  // and empties the list. Returns false when the file could not be written.
  bool save(const std::filesystem::path& file = kFileName);

 private:
  std::vector<std::string> lines_;
};

}  // namespace casesync
