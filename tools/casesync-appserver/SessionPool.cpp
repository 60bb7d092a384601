#include "SessionPool.h"

#include "ServerDatabase.h"

namespace casesync::appserver {

namespace {
// A session that sat idle this long is asked first: the database may have
// restarted, or closed it for idleness, meanwhile. Under load sessions are
// never idle that long, so busy servers pay nothing for the check.
constexpr auto kIdleCheck = std::chrono::seconds(1);
}  // namespace

SessionPool::SessionPool(std::size_t size, Factory factory, std::chrono::milliseconds waitForSession)
    : factory_(std::move(factory)), waitForSession_(waitForSession), slots_(size == 0 ? 1 : size) {}

SessionPool::~SessionPool() {
  for (auto& slot : slots_) {
    slot.session.service.reset();
    if (slot.session.db) slot.session.db->close();
  }
}

SessionPool::Lease::Lease(Lease&& other) noexcept : pool_(other.pool_), slot_(other.slot_) { other.pool_ = nullptr; }

SessionPool::Lease::~Lease() {
  if (pool_) pool_->release(slot_, /*dropSession=*/false);
}

db::Connection& SessionPool::Lease::db() const { return *pool_->slots_[slot_].session.db; }
AppServerService& SessionPool::Lease::service() const { return *pool_->slots_[slot_].session.service; }

bool SessionPool::Lease::stillAnswers() {
  if (answers(db())) return true;
  SessionPool* pool = pool_;
  pool_ = nullptr;
  pool->release(slot_, /*dropSession=*/true);
  return false;
}

SessionPool::Lease SessionPool::acquire() {
  std::size_t index = 0;
  unsigned long losses = 0;
  {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, waitForSession_, [&] { return busy_ < slots_.size(); }))
      throw DatabaseUnavailable("no database session came free in time");
    // An open slot first, so that a pool larger than the load opens no more
    // sessions than the load needs.
    std::size_t chosen = slots_.size();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].busy) continue;
      if (chosen == slots_.size() || (slots_[i].session.db && !slots_[chosen].session.db)) chosen = i;
    }
    index = chosen;
    slots_[index].busy = true;
    ++busy_;
    losses = losses_;
  }
  Lease lease(*this, index);
  // Opening and checking happen outside the lock: they wait on the network.
  prepare(slots_[index], losses);
  return lease;
}

void SessionPool::prepare(Slot& slot, unsigned long losses) {
  const auto now = std::chrono::steady_clock::now();
  if (slot.session.db && (slot.checkedAtLoss != losses || now - slot.lastUsed >= kIdleCheck)) {
    if (!answers(*slot.session.db)) {
      slot.session.service.reset();
      slot.session.db.reset();
    }
  }
  if (!slot.session.db) {
    try {
      slot.session = factory_();
    } catch (const db::Error& e) {
      slot.session = {};
      throw DatabaseUnavailable(std::string("the database cannot be reached: ") + e.what());
    }
  }
  slot.checkedAtLoss = losses;
}

void SessionPool::release(std::size_t index, bool dropSession) {
  PooledSession dropped;
  {
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[index];
    if (dropSession) {
      dropped = std::move(slot.session);
      slot.session = {};
      ++losses_;
    }
    slot.lastUsed = std::chrono::steady_clock::now();
    slot.busy = false;
    --busy_;
  }
  freed_.notify_one();
  // Closed outside the lock: closing a dead session may wait on the network.
  dropped.service.reset();
}

std::size_t SessionPool::inUse() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

}  // namespace casesync::appserver
