// StepView: the part of the case transfer window's screen that the steps of
// a run may touch — the message log, Label1, the upload's counter, the progress
// gauge, the message boxes, and letting pending window messages run. The
// window's full screen (transfer/UpDownChildView) extends it with what only
// the window itself drives (Label1's colour, buttons, cursor, timer, closing).
//
// Implemented by the Qt dialog, the console view of `casesync run` and the
// recording view of the tests. Called on the user-interface thread only.
#pragma once

#include <string>

#include "host/Dialogs.h"

namespace casesync::run {

class StepView : public host::Dialogs {
 public:
  // MemoMsg, the message log: one call per line, never trimmed.
  virtual void appendLog(const std::string& line) = 0;

  // Label1, the caption line: the forwarding lists its levels there.
  virtual void setLabel1(const std::string& caption) = 0;
  virtual void setLabel1Visible(bool visible) = 0;

  // LabelCountTip, the upload's counter.
  virtual void setCountTip(const std::string& text) = 0;

  // ProgressBar.
  virtual void setProgressMax(int maximum) = 0;
  virtual void setProgress(int position) = 0;
  virtual void setProgressVisible(bool visible) = 0;

  // Lets pending window messages run (repaint, clicks queued for later).
  virtual void processMessages() = 0;
};

}  // namespace casesync::run
