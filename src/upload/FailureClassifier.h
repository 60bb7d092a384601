// FailureClassifier: decides what a failed server statement of the upload
// means, from the server's error list — whether it ends the upload (and with
// which log line) or only skips the case, or can be passed over.
//
// Only the first record decides: class 08 is a broken link, class 21 a server
// table whose columns differ from the local one, S0002 a missing table.
// Pure functions; any thread.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "db/Error.h"

namespace casesync::upload {

struct UploadFailure {
  enum class Kind {
    Ignore,      // the delete of an "X" case raised with an empty list: the insert follows
    Stop,        // ends the upload; `line` is the log text (without timestamp)
    FailedCase,  // the case is recorded as failed; the upload goes on
  };
  Kind kind = Kind::Ignore;
  std::string line;
};

UploadFailure classifyDeleteFailure(const std::vector<db::ErrorRecord>& errors);
UploadFailure classifyWriteFailure(const std::vector<db::ErrorRecord>& errors);

// The error list a caught failure carries: a db::Error's records, empty for
// anything else (a provider that raised without filling its list).
std::vector<db::ErrorRecord> errorListOf(const std::exception& e);

// The first record of SQLSTATE class 08 anywhere in the list, or null.
const db::ErrorRecord* findConnectionFailure(const std::vector<db::ErrorRecord>& errors);

}  // namespace casesync::upload
