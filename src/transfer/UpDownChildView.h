// UpDownChildView: the screen of the case transfer window as its logic sees
// it: what the steps may touch (run::StepView) and what only the window
// drives (Label1's colour, the Connect button, cursor, timer, closing). The Qt
// dialog, the console view of `casesync run` and the recording view of the
// tests implement it. Called on the user-interface thread only.
#pragma once

#include <string>

#include "run/StepView.h"

namespace casesync::transfer {

enum class CursorShape { Default, Wait, SqlWait };
enum class LabelColour { Normal, Red };

class UpDownChildView : public run::StepView {
 public:
  // Empties MemoMsg, the message log.
  virtual void clearLog() = 0;

  // Label1's colour (its caption and visibility are in run::StepView).
  virtual void setLabel1Colour(LabelColour colour) = 0;

  // BitBtnConServer.
  virtual void setConnectEnabled(bool enabled) = 0;
  virtual void setConnectVisible(bool visible) = 0;

  virtual void setCursor(CursorShape shape) = 0;

  // Timer1: a one-shot 1 ms timer whose expiry calls TFormUpDownChild::Timer1Timer.
  virtual void setTimerEnabled(bool enabled) = 0;

  // Ends the modal loop; the window is destroyed by its owner afterwards.
  virtual void closeWindow() = 0;
};

}  // namespace casesync::transfer
