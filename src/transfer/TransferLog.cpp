#include "transfer/TransferLog.h"

#include <fstream>

#include "text/Gbk.h"

namespace casesync {

bool TransferLog::save(const std::filesystem::path& file) {
  // The whole text is built first, so a failure to convert cannot leave half
  // a file behind; a character GBK lacks becomes '?', as the host's own
  // conversion would write it, rather than costing the log.
  std::string bytes;
  for (const auto& line : lines_) {
    bytes += text::utf8ToGbk(line, text::OnInvalid::Replace);
    bytes += "\r\n";
  }
  lines_.clear();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace casesync
