/*
 * Implements the dial-up component over the borrowed remote-access service. A synchronous Dial
 * reports OnConnect or OnNotConnected before it returns. An asynchronous one hands the service a
 * notifier that posts into the shared mailbox. AsyncTimerTimer later turns each posted
 * notification into a text in the chosen language for OnAsyncEvent, then clears the slot so the
 * service thread can post the next.
 */
#include "net/DialUp.h"

#include "net/DialUpMailbox.h"
#include "net/DialUpStatusText.h"

namespace casesync::net {

namespace {

// Clears the mailbox slot when the handler is done, also when it ended
// early or threw: otherwise the service's thread would wait forever.
class PendingClearer {
 public:
  explicit PendingClearer(DialUpMailbox& mailbox) : mailbox_(mailbox) {}
  ~PendingClearer() { mailbox_.clearPending(); }
  PendingClearer(const PendingClearer&) = delete;
  PendingClearer& operator=(const PendingClearer&) = delete;

 private:
  DialUpMailbox& mailbox_;
};

}  // namespace

TDialUp::TDialUp(platform::RemoteAccessService& service)
    : service_(service), mailbox_(std::make_shared<DialUpMailbox>()) {}

TDialUp::~TDialUp() { mailbox_->close(); }

int TDialUp::Dial(const std::string& userName, const std::string& password, const std::string& phoneNumber) {
  HangUp();  // whatever it answers, also when there is no connection

  platform::DialParams params;
  params.entryName = Entry;
  params.phoneNumber = phoneNumber;
  params.userName = userName;
  params.password = password;
  // A failure here ends Dial before dialling and reports the fixed kDialParamsFailed text through
  // OnError, not the service's message for the code.
  if (const int code = service_.getEntryDialParams(params); code != platform::raserror::Success) {
    if (OnError) OnError(code, kDialParamsFailed);
    return code;
  }
  connHandle_ = 0;

  if (DialMode == TDialMode::dmSync) {
    if (OnDialing) OnDialing();
    const int code = service_.dial(params, nullptr, connHandle_);
    if (code == platform::raserror::Success) {
      if (OnConnect) OnConnect();
    } else {
      // A failed synchronous dial may still have left a handle, so it is hung up before
      // OnNotConnected gets the service's text for the code.
      if (connHandle_ != 0) service_.hangUp(connHandle_);
      const std::string message = service_.errorString(code);
      if (OnNotConnected) OnNotConnected(code, message);
    }
    return code;
  }

  if (OnDialing) OnDialing();
  // The notifier captures the shared mailbox, not this, so a notification arriving after the
  // component is destroyed meets a closed mailbox and is dropped.
  const int code = service_.dial(
      params, [mailbox = mailbox_](const platform::RasNotification& notification) { mailbox->post(notification); },
      connHandle_);
  // Only a failure to start is reported here; progress and the final outcome arrive later through
  // AsyncTimerTimer.
  if (code != platform::raserror::Success && OnError) OnError(code, service_.errorString(code));
  return code;
}

int TDialUp::HangUp() { return service_.hangUp(connHandle_); }

int TDialUp::HangUpConnection(platform::RasHandle handle) { return service_.hangUp(handle); }

int TDialUp::GetEntries() {
  // Cleared first, so a failed enumeration leaves Entries() empty rather than stale.
  entries_.clear();
  std::vector<std::string> names;
  if (const int code = service_.enumEntries(kMaxEntries, names); code != platform::raserror::Success) return code;
  for (const std::string& name : names) {
    entries_.push_back(name);
    if (OnEntryGet) OnEntryGet(name);
  }
  return platform::raserror::Success;
}

int TDialUp::GetConnections() {
  std::vector<platform::RasConnection> connections;
  if (const int code = service_.enumConnections(kMaxConnections, connections); code != platform::raserror::Success)
    return code;
  for (const platform::RasConnection& connection : connections) {
    // A connection that ended since the enumeration reports a zeroed status.
    platform::RasConnectionStatus status;
    service_.getConnectStatus(connection.handle, status);
    const std::string text = statusTextFor(status.state, status.error);
    if (OnActiveConnection)
      OnActiveConnection(connection.handle, status, text, connection.entryName, connection.deviceType,
                         connection.deviceName);
  }
  return platform::raserror::Success;
}

void TDialUp::CreateEntry() {
  if (!NewEntryDialog) return;
  if (const std::optional<std::string> name = NewEntryDialog()) service_.createEntry(*name);
}

std::string TDialUp::StatusText(int state, int error) {
  if (error != 0) return service_.errorString(error);
  return std::string(englishStatusText(state));
}

std::string TDialUp::StatusTextCzech(int state, int error) {
  if (error != 0) return service_.errorString(error);
  return std::string(czechStatusText(state));
}

// A nonzero error wins in either language. State 8192 with error 0 gives that row's table text,
// while any error gives the service's message instead.
std::string TDialUp::statusTextFor(int state, int error) {
  return Language == TLanguage::Czech ? StatusTextCzech(state, error) : StatusText(state, error);
}

bool TDialUp::AsyncTimerTimer() {
  const std::optional<platform::RasNotification> notification = mailbox_->tick();
  if (!notification) return false;
  // This is made only after tick gave a notification, so a tick with nothing armed clears nothing.
  // The slot is freed once the handler has run, which releases the service thread's next post.
  const PendingClearer clearer(*mailbox_);
  if (OnAsyncEvent) {
    const std::string text = statusTextFor(notification->state, notification->error);
    OnAsyncEvent(notification->state, notification->error, text);
  }
  return true;
}

bool TDialUp::asyncTimerEnabled() const { return mailbox_->timerArmed(); }

bool TDialUp::waitForNotification(std::chrono::milliseconds timeout) const { return mailbox_->waitArmed(timeout); }

// Also resets the mailbox, dropping a notification still waiting from the previous dial and
// letting a post blocked behind it proceed.
void TDialUp::ClearConnection() {
  connHandle_ = 0;
  mailbox_->reset();
}

}  // namespace casesync::net
