// NovllFormView: the screen of the dial-up window as its logic (TNovllForm)
// sees it — caption, status line, the stacked button images, the screen
// cursor, message boxes, the new-entry dialog and the modal showing. The Qt
// dialog of the plug-in, the unattended view of `casesync run` and the
// release, and the tests' recording view implement it.
//
// DialUpScreen makes one view per dial-up window; a front end hands its
// screen to the network link.
//
// Called on the user-interface thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/Dialogs.h"

namespace casesync::net {

class TNovllForm;

// The eight button images, in the order they are created: of the three
// images of a button, the one created last lies on top.
enum class NovllImage {
  DisConnect,       // Connect, unavailable look
  ConnectAfter,     // Connect, pressed look
  ConnectBefore,    // Connect, normal look
  DisUnConnect,     // Disconnect, unavailable look
  UnConnectAfter,   // Disconnect, pressed look
  UnConnectBefore,  // Disconnect, normal look
  CloseAfter,       // Close, pressed look
  CloseBefore,      // Close, normal look
};

enum class DialCursor { Default, Busy, HandPoint };

class NovllFormView : public host::Dialogs {
 public:
  virtual void setCaption(const std::string& caption) = 0;
  virtual void setInfo(const std::string& text) = 0;  // LabelInfo

  // Bringing an image to the front shows it above the other images of its
  // button and lets it receive the mouse; sending it to the back puts it
  // below all of them.
  virtual void bringToFront(NovllImage image) = 0;
  virtual void sendToBack(NovllImage image) = 0;

  // The cursor of the whole screen (a busy wait shows the busy cursor even
  // when the window itself is not shown).
  virtual void setCursor(DialCursor cursor) = 0;

  virtual void processMessages() = 0;
  virtual void repaint() = 0;
  // Ends the modal showing; the opener disposes of the window afterwards.
  virtual void closeWindow() = 0;
  // Minimises the desktop's top-level window of this title, if there is one.
  virtual void minimiseWindowTitled(const std::string& title) = 0;

  // The new-entry dialog of the remote-access service, owned by this
  // window: the entry name the user gave, or nothing.
  virtual std::optional<std::string> askNewEntryName() = 0;

  // Shows the window modally: runs form.FormShow() as it appears, then
  // delivers the user's input and the dial's notifications to `form` until
  // the form closes the window.
  virtual void runModal(TNovllForm& form) = 0;
};

class DialUpScreen {
 public:
  virtual ~DialUpScreen() = default;
  // A view for one new dial-up window, not shown yet.
  virtual std::unique_ptr<NovllFormView> createView() = 0;
};

}  // namespace casesync::net
