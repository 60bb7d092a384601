// UpDownChildView: the screen of the case transfer window as its logic sees
// it. The Qt dialog, the console view of `casesync run` and the recording
// view of the tests implement it. Called on the user-interface thread only.
#pragma once

#include <string>

#include "entry/Dialogs.h"

namespace casesync {

enum class CursorShape { Default, Wait, SqlWait };
enum class LabelColour { Normal, Red };

class UpDownChildView : public Dialogs {
 public:
  // MemoMsg, the message log: one call per line, never trimmed.
  virtual void appendLog(const std::string& line) = 0;
  virtual void clearLog() = 0;

  // Label1: caption, visibility and colour.
  virtual void setLabel1(const std::string& caption) = 0;
  virtual void setLabel1Visible(bool visible) = 0;
  virtual void setLabel1Colour(LabelColour colour) = 0;

  // LabelCountTip, the upload's counter.
  virtual void setCountTip(const std::string& text) = 0;

  // ProgressBar.
  virtual void setProgressMax(int maximum) = 0;
  virtual void setProgress(int position) = 0;
  virtual void setProgressVisible(bool visible) = 0;

  // BitBtnConServer.
  virtual void setConnectEnabled(bool enabled) = 0;
  virtual void setConnectVisible(bool visible) = 0;

  virtual void setCursor(CursorShape shape) = 0;

  // Timer1: a one-shot 1 ms timer whose expiry calls TFormUpDownChild::Timer1Timer.
  virtual void setTimerEnabled(bool enabled) = 0;

  // Lets pending window messages run (repaint, clicks queued for later).
  virtual void processMessages() = 0;

  // Ends the modal loop; the window is destroyed by its owner afterwards.
  virtual void closeWindow() = 0;
};

}  // namespace casesync
