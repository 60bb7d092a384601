// A text file of lines that grows across runs ("ChildIDError.log",
// "Updata.log"): read in full, extended, written back whole. GBK on disk,
// CR LF line ends, UTF-8 in memory. A missing or unreadable file reads as
// empty, so a damaged log never stops an upload.
//
// Owns its lines; one step uses it at a time. User-interface thread only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace casesync::appserver {

class LineFile {
 public:
  explicit LineFile(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }
  void load();
  void add(std::string line) { lines_.push_back(std::move(line)); }
  const std::vector<std::string>& lines() const { return lines_; }
  // Throws std::runtime_error when the file cannot be written.
  void save() const;

  // load(), add(line), save(): one line made durable at once.
  void append(std::string line);

 private:
  std::filesystem::path path_;
  std::vector<std::string> lines_;
};

}  // namespace casesync::appserver
