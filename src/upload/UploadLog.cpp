#include "upload/UploadLog.h"

#include "transfer/UpDownChild.h"

namespace casesync {

void UploadLog::both(std::string_view text) {
  memo(text);
  file(text);
}

void UploadLog::memo(std::string_view text) { window_.logStamped(text); }

void UploadLog::file(std::string_view text) { transfer_.add(window_.timestamp() + std::string(text)); }

void UploadLog::memoNote(std::string_view line) { window_.logNote(line); }

}  // namespace casesync
