// DirectDownload: the direct download step of a synchronisation run — the
// server's time, the province date stamp, the jurisdiction query, and the
// merge of every returned case into the local database, ending with the
// download date flag.
//
// The server's answer is read through one forward cursor, one case at a time,
// so memory does not grow with the number of cases. Failures are reported in
// the message log and the step's transfer log and clear UploadAllowed where
// the run must not upload afterwards; "LogDataTrans.log" is written however
// the step ends, an escaping error included.
//
// Uses from the run context: the state (reads the unit codes and
// LastDownTime; sets ServerTime, LastDownTime and clears UploadAllowed), the
// local connection and KVServer, the log and failure mark, the gauge, a
// message box and the message pump, and the host folder (the settings).
// Borrows the context for one call. User-interface thread only.
#pragma once

#include "run/RunContext.h"

namespace casesync::download {

class DirectDownload {
 public:
  explicit DirectDownload(run::RunContext& ctx) : ctx_(ctx) {}

  void run();

 private:
  run::RunContext& ctx_;
};

}  // namespace casesync::download
