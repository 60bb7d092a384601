// TDialUp: the dial-up component. It dials a phone-book entry through the
// remote-access service, reports the dial's progress as display texts (in
// one of two languages), lists entries and active connections, and hangs up.
//
// Events are std::function members; the owner's closures carry whatever
// context they need, so no process-wide "current dialler" is kept and two
// components may dial at once. An asynchronous dial's notifications arrive
// on the service's thread and wait in a one-slot mailbox until the owner's
// user-interface thread calls AsyncTimerTimer (driven by a Qt timer in the
// plug-in, by a loop on the console), which raises OnAsyncEvent there.
//
// Borrows the service (it must outlive the component). Every member runs on
// the user-interface thread. Destroying the component leaves its connection
// up (the link stays open after the dial-up window has closed) and drops a
// notification still on its way.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RemoteAccess.h"

namespace casesync::net {

class DialUpMailbox;

enum class TDialMode { dmAsync, dmSync };
enum class TLanguage { English, Czech };

class TDialUp {
 public:
  // The platform's enumerations are made with room for this many.
  static constexpr std::size_t kMaxEntries = 100;
  static constexpr std::size_t kMaxConnections = 100;
  static constexpr const char* kDialParamsFailed = "GetEntryDialParams failed";

  explicit TDialUp(platform::RemoteAccessService& service);
  ~TDialUp();
  TDialUp(const TDialUp&) = delete;
  TDialUp& operator=(const TDialUp&) = delete;

  // --- properties ------------------------------------------------------------
  TDialMode DialMode = TDialMode::dmSync;
  std::string Entry;  // the phone-book entry Dial uses
  TLanguage Language = TLanguage::English;
  const std::vector<std::string>& Entries() const { return entries_; }

  // --- events ------------------------------------------------------------------
  std::function<void(const std::string& entryName)> OnEntryGet;
  std::function<void()> OnDialing;
  std::function<void()> OnConnect;                                  // dmSync
  std::function<void(int errorCode, const std::string& errorMessage)> OnNotConnected;  // dmSync
  std::function<void(int state, int error, const std::string& messageText)> OnAsyncEvent;  // dmAsync
  std::function<void(int errorCode, const std::string& errorMessage)> OnError;
  std::function<void(platform::RasHandle handle, const platform::RasConnectionStatus& status,
                     const std::string& statusString, const std::string& entryName, const std::string& deviceType,
                     const std::string& deviceName)>
      OnActiveConnection;
  // The new-entry dialog that CreateEntry opens, shown by the owner's view:
  // the name the user gave, or nothing when the dialog was cancelled.
  std::function<std::optional<std::string>()> NewEntryDialog;

  // --- operations ----------------------------------------------------------------
  // 0, or the code with which the dial failed to start (dmAsync) or failed (dmSync).
  int Dial(const std::string& userName, const std::string& password, const std::string& phoneNumber);
  int HangUp();                                   // the connection dialled last
  int HangUpConnection(platform::RasHandle handle);
  int GetEntries();      // raises OnEntryGet once per entry
  int GetConnections();  // raises OnActiveConnection once per active connection
  void CreateEntry();
  std::string StatusText(int state, int error);
  std::string StatusTextCzech(int state, int error);

  // --- the hand-over to the user-interface thread --------------------------------
  // The tick of AsyncTimer: raises the pending notification, if any. True
  // when a notification was handled.
  bool AsyncTimerTimer();
  bool asyncTimerEnabled() const;
  // Waits (user-interface thread, outside any handler) until a notification
  // is waiting; false when the time ran out first.
  bool waitForNotification(std::chrono::milliseconds timeout) const;

  platform::RasHandle ConnHandle() const { return connHandle_; }
  // Forgets the connection handle and any pending notification.
  void ClearConnection();

 private:
  std::string statusTextFor(int state, int error);

  platform::RemoteAccessService& service_;
  std::shared_ptr<DialUpMailbox> mailbox_;
  std::vector<std::string> entries_;
  platform::RasHandle connHandle_ = 0;
};

}  // namespace casesync::net
