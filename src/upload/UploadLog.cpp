/*
 * Routes upload report lines to the run context's message log, the owned transfer log, or both;
 * failure lines also join the run's summary.
 */
#include "upload/UploadLog.h"

#include "run/RunContext.h"

namespace casesync::upload {

void UploadLog::both(std::string_view text) {
  memo(text);
  file(text);
}

void UploadLog::memo(std::string_view text) { ctx_.logStamped(text); }

// The transfer log line takes the context's timestamp as prefix.
void UploadLog::file(std::string_view text) { transfer_.add(ctx_.timestamp() + std::string(text)); }

void UploadLog::bothFailure(std::string_view text) {
  both(text);
  ctx_.summary().failureLine(text);
}

void UploadLog::memoFailure(std::string_view text) {
  memo(text);
  ctx_.summary().failureLine(text);
}

void UploadLog::memoNote(std::string_view line) { ctx_.logNote(line); }

}  // namespace casesync::upload
