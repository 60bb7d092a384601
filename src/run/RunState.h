// RunState: what one synchronisation run of the case transfer window knows
// and its steps read or change, as plain values. Each field names who sets it;
// the window's FormShow sets the unit codes, the batch size, the mode and the
// last download before any run, and the steps change the rest as they go.
//
// Owned by the run context (run/RunContext.h); user-interface thread only.
#pragma once

#include <string>

#include "text/Clock.h"

namespace casesync::run {

struct RunState {
  // The run sets it at its start; a download that failed clears it, and the
  // run then skips the upload and forwarding.
  bool UploadAllowed = false;
  // The stored "ChildDown" flag, read by FormShow; the direct download asks
  // for cases changed since then.
  text::LocalDateTime LastDownTime{};
  // The upper-level server's time, read by the direct download; the direct
  // upload records it as the time of the download.
  text::LocalDateTime ServerTime{};
  // The application server's time text, set by its download and read by its upload.
  std::string ServerTimeText;
  // FormShow: the unit code padded with '0' to ten characters, the unit code
  // followed by '%' (the jurisdiction's pattern), and whether the code has
  // eight characters or more (a unit that may upload).
  std::string PaddedUnitCode;
  std::string UnitCodePattern;
  bool LongUnitCode = false;
  // FormShow: "1" for the application-server path, anything else for direct mode.
  std::string ConnectMode;
  // FormShow reads the batch size of the direct upload; the application-server
  // upload sets its own batch of 100.
  int MaxCount = 1000;
};

}  // namespace casesync::run
