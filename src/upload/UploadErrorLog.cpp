/*
 * Appends GBK lines to a file below the host folder, creating the folder first, and reports
 * whether each write succeeded.
 */
#include "upload/UploadErrorLog.h"

#include <fstream>
#include <system_error>

#include "text/Gbk.h"

namespace casesync::upload {

UploadErrorLog::UploadErrorLog(std::filesystem::path hostDir)
    : hostDir_(std::move(hostDir)), path_(hostDir_ / "txt" / "pyxscxzlog.txt") {}

bool UploadErrorLog::append(std::string_view utf8Line) {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  if (ec) return false;
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  if (!out) return false;
  // A character GBK lacks is written as '?' rather than losing the whole entry.
  out << text::utf8ToGbk(utf8Line, text::OnInvalid::Replace) << "\r\n";
  out.close();
  // Checked after close, so a failed flush also counts as a failed write.
  return static_cast<bool>(out);
}

std::string UploadErrorLog::displayName() const {
  std::string dir = hostDir_.string();
  // A separator is added only when the folder does not already end in '/'.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + "txt/pyxscxzlog.txt";
}

}  // namespace casesync::upload
