// DirectDownload: the direct download step of a synchronisation run
// (BitBtnDownLoadClick) — the server's time, the province date stamp, the
// jurisdiction query, and the merge of every returned case into the local
// database, ending with the download date flag.
//
// The server's answer is read through one forward cursor, one case at a time,
// so memory does not grow with the number of cases. Failures are reported in
// the message log and the step's transfer log and clear UploadAllowed where
// the run must not upload afterwards; "LogDataTrans.log" is written however
// the step ends, an escaping error included.
//
// Borrows the window (its state, connections, view, clock, host folder) for
// the duration of one call. User-interface thread only.
#pragma once

#include "transfer/UpDownChild.h"

namespace casesync {

class DirectDownload {
 public:
  explicit DirectDownload(TFormUpDownChild& form) : form_(form) {}

  void BitBtnDownLoadClick();

 private:
  TFormUpDownChild& form_;
};

}  // namespace casesync
