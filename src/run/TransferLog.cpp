#include "run/TransferLog.h"

#include <system_error>

#include "text/Gbk.h"

namespace casesync::run {

namespace {

// A character GBK lacks becomes '?', as the host's own conversion would write
// it, rather than costing the log.
std::string fileLine(const std::string& line) { return text::utf8ToGbk(line, text::OnInvalid::Replace) + "\r\n"; }

}  // namespace

TransferLog::~TransferLog() {
  if (!spool_.is_open()) return;
  spool_.close();
  std::error_code ignored;
  std::filesystem::remove(spoolFile_, ignored);
}

void TransferLog::add(std::string line) {
  if (spool_.is_open())
    spool_ << fileLine(line);
  else
    lines_.push_back(std::move(line));
}

void TransferLog::spoolTo(const std::filesystem::path& file) {
  if (spool_.is_open()) return;
  spoolFile_ = file;
  spoolFile_ += ".part";
  spool_.open(spoolFile_, std::ios::binary | std::ios::trunc);
  if (!spool_) return;
  for (const auto& line : lines_) spool_ << fileLine(line);
  lines_.clear();
}

bool TransferLog::save(const std::filesystem::path& file) {
  if (spool_.is_open()) {
    // Whatever was added since spooling began is already in the scratch file.
    spool_.close();
    const bool written = !spool_.fail();
    std::error_code error;
    if (written) std::filesystem::rename(spoolFile_, file, error);
    if (!written || error) std::filesystem::remove(spoolFile_, error);
    return written && !error;
  }
  // The whole text is built first, so a failure to convert cannot leave half
  // a file behind.
  std::string bytes;
  for (const auto& line : lines_) bytes += fileLine(line);
  lines_.clear();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace casesync::run
