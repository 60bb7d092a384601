// UploadErrorLog: "txt/pyxscxzlog.txt" below the host program's folder, where
// the upload appends two lines for every case the server refused.
//
// Each line is appended on its own (open, write the GBK text and CR LF,
// close), so the file is complete after every entry even if the process ends.
// A missing "txt" folder is created: hosts are expected to ship it, but a
// lost folder must not cost the record of a refused case. Borrows nothing;
// one thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace casesync::upload {

class UploadErrorLog {
 public:
  explicit UploadErrorLog(std::filesystem::path hostDir);

  // False when the line could not be written (the folder cannot be created,
  // the file cannot be opened, or the disk refused the write).
  bool append(std::string_view utf8Line);

  const std::filesystem::path& path() const { return path_; }
  // The file as the user is told to look for it: the host folder, then "txt/pyxscxzlog.txt".
  std::string displayName() const;

 private:
  std::filesystem::path hostDir_;
  std::filesystem::path path_;
};

}  // namespace casesync::upload
