// DialUpMailbox: the one-slot hand-over of dial progress from the
// remote-access service's notification thread to the user-interface thread.
//
// The notification thread posts and waits while the slot is still full, so
// notifications reach the user-interface thread one at a time, in order, none
// lost or merged. A post arms the "timer"; the user-interface thread's tick
// (a Qt timer in the plug-in, the console loop in `casesync run`) disarms it,
// handles the notification and only then clears the slot — so a handler that
// blocks holds the next notification back, and a tick that comes while a
// handler is still running (from "let pending messages run") finds the timer
// disarmed and does nothing.
//
// Shared by the component and the notifier it gives the service (hence
// shared_ptr); closing it (the component is gone) makes every waiting and
// later post return at once without storing anything.
// Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/RemoteAccess.h"

namespace casesync::net {

class DialUpMailbox {
 public:
  // Notification thread. False when the mailbox closed instead.
  bool post(const platform::RasNotification& notification);

  // User-interface thread: the timer's tick. Disarms the timer and gives the
  // pending notification, if the timer was armed and one is pending.
  std::optional<platform::RasNotification> tick();
  // User-interface thread: the pending notification has been handled.
  void clearPending();

  bool timerArmed() const;
  // Waits until the timer is armed; false when the time ran out first.
  bool waitArmed(std::chrono::milliseconds timeout) const;

  // Forgets what is pending and disarms the timer.
  void reset();
  void close();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool pending_ = false;
  bool armed_ = false;
  bool closed_ = false;
  platform::RasNotification slot_;
};

}  // namespace casesync::net
