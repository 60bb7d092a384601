// SessionPool: the database sessions of casesync-appserver, each used by one
// call at a time, and reopened when the database went away and came back.
//
// A slot holds a connection and the service that runs calls on it (see
// AppServerService.h), made together by the factory the pool was given. A
// call leases a free slot for its whole length; when every slot is busy it
// waits. A slot is opened on first use, and again after its session was
// found dead: a session idle for a while, or one leased after any session
// lost the database, is asked whether the database still answers before a
// call gets it. So a database that restarts costs the calls made while it is
// down, never a restart of the server.
//
// Owns the sessions. acquire(), size(), inUse() and the Lease may be used
// from any thread; a Lease belongs to the thread that took it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "AppServerService.h"
#include "db/Connection.h"

namespace casesync::appserver {

// The database cannot be reached (or no session came free in time). The text
// says why, for the log and the caller; it never holds the connection string.
class DatabaseUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PooledSession {
  std::unique_ptr<db::Connection> db;
  std::unique_ptr<AppServerService> service;
};

class SessionPool {
 public:
  // Opens a session; throws db::Error when the database cannot be reached.
  using Factory = std::function<PooledSession()>;

  SessionPool(std::size_t size, Factory factory,
              std::chrono::milliseconds waitForSession = std::chrono::seconds(60));
  ~SessionPool();
  SessionPool(const SessionPool&) = delete;
  SessionPool& operator=(const SessionPool&) = delete;

  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    ~Lease();
    db::Connection& db() const;
    AppServerService& service() const;
    // After a call failed: true when the database still answers. When it
    // does not, the session is dropped and the pool checks the others
    // before their next use.
    bool stillAnswers();

   private:
    friend class SessionPool;
    Lease(SessionPool& pool, std::size_t slot) : pool_(&pool), slot_(slot) {}
    SessionPool* pool_;
    std::size_t slot_;
  };

  // A prepared session. Throws DatabaseUnavailable.
  Lease acquire();

  std::size_t size() const { return slots_.size(); }
  std::size_t inUse() const;

 private:
  struct Slot {
    PooledSession session;
    bool busy = false;
    std::chrono::steady_clock::time_point lastUsed;
    unsigned long checkedAtLoss = 0;  // the pool's loss count when last known good
  };
  void release(std::size_t slot, bool dropSession);
  void prepare(Slot& slot, unsigned long losses);

  Factory factory_;
  std::chrono::milliseconds waitForSession_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<Slot> slots_;
  std::size_t busy_ = 0;
  unsigned long losses_ = 0;  // how often a session found the database gone
};

}  // namespace casesync::appserver
