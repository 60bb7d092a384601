// TNovllForm and TNovllFormApp: the dial-up connection window. It dials the
// configured numbers of the phone-book entry "TARNWELL" through its dial-up
// component, redials another number while the line is busy, proves a
// connected line usable, and hangs remote-access connections up.
//
// The twins share everything but one step, which is a small strategy
// (LineProof): when the line reports "connected", TNovllForm runs the
// server connection test and keeps the window open when it fails, while
// TNovllFormApp takes the line as usable at once.
//
// Owns its dial-up component; borrows the remote-access service and the
// view (both must outlive it). The 3-second busy waits and the random pick
// of the next number are injected, so tests neither sleep nor guess.
// Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "net/DialUp.h"
#include "net/NovllFormView.h"
#include "platform/RemoteAccess.h"

namespace casesync::net {

// Proves a connected line usable; shows its own message boxes on `owner`.
using ConnectionTest = std::function<bool(host::Dialogs& owner)>;
// Blocks the user-interface thread for the given time.
using BusyWait = std::function<void(std::chrono::milliseconds)>;
// A number from 0 to range − 1, drawn from a generator re-seeded from the
// clock on every draw.
using RandomDraw = std::function<int(int range)>;

BusyWait sleepingBusyWait();
RandomDraw clockSeededRandom();

enum class NovllButton { Connect, Disconnect, Close };
enum class NovllKey { Digit1, Digit2, X, Other };  // 1, 2 and X of the main keyboard block
enum class NovllMouseButton { Left, Right, Middle };
struct KeyModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

class TNovllForm {
 public:
  static constexpr const char* kCaption = "网络连接";
  static constexpr const char* kInitialInfo = "按[连接]按钮，登陆服务器......";
  static constexpr const char* kDialEntry = "TARNWELL";
  static constexpr const char* kBusyText = "线路忙。";
  static constexpr const char* kConnectedText = "已经连接";
  static constexpr const char* kDialerWindowTitle = "RNAAPP";
  static constexpr std::chrono::milliseconds kBusyWait{3000};
  // When a press on Connect finds no number to dial.
  static constexpr const char* kNoNumberMessage = "没有设置拨号的电话号码,请先进行连接属性设置!";

  struct Context {
    platform::RemoteAccessService& remoteAccess;
    NovllFormView& view;
    config::ConfigFile configFile;
    BusyWait busyWait = sleepingBusyWait();
    RandomDraw random = clockSeededRandom();
  };

  // The direct-mode window: a connected line must pass `testServerDatabase`.
  TNovllForm(Context context, ConnectionTest testServerDatabase);
  virtual ~TNovllForm();
  TNovllForm(const TNovllForm&) = delete;
  TNovllForm& operator=(const TNovllForm&) = delete;

  // --- lifecycle -----------------------------------------------------------
  void FormShow();
  // Modal showing; returns when the window has closed. Read Outcome then.
  void ShowModal();

  // --- the buttons' actions ------------------------------------------------
  void Connect();
  void Disconnect();
  void Close();
  // The hidden CloseButton, performed by the release without showing.
  void CloseButtonClick();

  // --- input from the view -----------------------------------------------
  // True when the key was taken (it then reaches no control).
  bool FormKeyDown(NovllKey key, KeyModifiers modifiers);
  void ImageMouseDown(NovllImage image, NovllMouseButton button);
  void ImageMouseUp(NovllImage image, NovllMouseButton button);
  void ImageClick(NovllImage image);
  // The mouse moved over this image (the one on top there), or over the
  // window's background when there is none.
  void FormMouseMove(std::optional<NovllImage> image);

  // --- what the window shows and holds ------------------------------------
  TDialUp& DialUp() { return dialUp_; }
  int LinkState() const { return linkState_; }
  int Outcome() const { return outcome_; }
  bool closed() const { return closed_; }
  // A dial is under way: its last notification (connected, or an error)
  // has not been handled yet.
  bool lineSettling() const { return settling_; }
  const std::string& caption() const { return caption_; }
  const std::string& info() const { return info_; }
  DialCursor cursor() const { return cursor_; }
  NovllImage topImage(NovllButton button) const;

 protected:
  // What the twins differ in: what proves a connected line usable. An empty
  // test means the connection alone does.
  struct LineProof {
    ConnectionTest test;
  };
  TNovllForm(Context context, LineProof proof);

 private:
  void FormCreate();
  void wireDialUp();
  void DialUpDialing();
  void DialUpError();
  void DialUpAsyncEvent(int state, int error, const std::string& messageText);
  void DialUpActiveConnection(platform::RasHandle handle);
  void onBusyLine();
  void onConnected();

  void busyWait();
  void hangUpAfterWait();
  int pickDialIndex() const;
  void dialAt(int index);
  bool dialAbandoned() const;
  void closeWindow();
  void setInfo(const std::string& text);
  void setCaption(const std::string& text);
  void setCursor(DialCursor cursor);
  void bringToFront(NovllImage image);
  void sendToBack(NovllImage image);

  Context ctx_;
  LineProof proof_;
  TDialUp dialUp_;

  std::string DialEntry;
  std::string PhoneList;
  std::string DialUser;
  std::string DialPassword;
  int DialIndex = 0;
  bool HangUpRequested = false;
  DialCursor SavedCursor = DialCursor::Default;
  std::vector<std::string> listBox1_;
  int linkState_ = 0;
  int outcome_ = 0;

  bool closed_ = false;
  bool settling_ = false;
  std::string caption_ = kCaption;
  std::string info_ = kInitialInfo;
  DialCursor cursor_ = DialCursor::Default;
  // Bottom to top, per button.
  std::array<std::vector<NovllImage>, 3> stacks_;
};

// The application-server twin: a connected line is usable at once.
class TNovllFormApp final : public TNovllForm {
 public:
  explicit TNovllFormApp(Context context);
};

}  // namespace casesync::net
