/*
 * Guards one slot and three flags with a single mutex. Every change notifies the one condition
 * variable, which both a blocked post and waitArmed wait on.
 */
#include "net/DialUpMailbox.h"

namespace casesync::net {

bool DialUpMailbox::post(const platform::RasNotification& notification) {
  std::unique_lock lock(mutex_);
  // Waits until the slot is free or the mailbox closes; a close seen here wins, so nothing is
  // stored after it.
  changed_.wait(lock, [&] { return closed_ || !pending_; });
  if (closed_) return false;
  slot_ = notification;
  pending_ = true;
  armed_ = true;
  changed_.notify_all();
  return true;
}

std::optional<platform::RasNotification> DialUpMailbox::tick() {
  std::lock_guard lock(mutex_);
  if (!armed_) return std::nullopt;
  armed_ = false;
  if (!pending_) return std::nullopt;
  return slot_;
}

void DialUpMailbox::clearPending() {
  {
    std::lock_guard lock(mutex_);
    pending_ = false;
  }
  changed_.notify_all();
}

bool DialUpMailbox::timerArmed() const {
  std::lock_guard lock(mutex_);
  return armed_;
}

bool DialUpMailbox::waitArmed(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return armed_; });
}

// Unlike close, this leaves closed_ alone, so the next dial's posts are still accepted.
void DialUpMailbox::reset() {
  {
    std::lock_guard lock(mutex_);
    pending_ = false;
    armed_ = false;
    slot_ = {};
  }
  changed_.notify_all();
}

void DialUpMailbox::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_ = false;
    armed_ = false;
  }
  changed_.notify_all();
}

}  // namespace casesync::net
