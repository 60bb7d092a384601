// AppServerThread: the application server inside the test process — the
// service on a connection the test hands over, behind its HTTP front on
// 127.0.0.1 and a free port, serving on a thread of its own until the object
// goes. In-process, so that the statements it runs on its database can be
// kept like those of the plug-in's own connections.
//
// Owns the connection (as the one session of the server's pool), the front
// and the thread. The handed-over connection cannot be opened again: once the
// pool drops it, calls fail as with a database that is gone. Made and
// destroyed on the test's thread.
#pragma once

#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "AppServerService.h"
#include "HttpFront.h"
#include "SessionPool.h"
#include "text/SystemClock.h"

namespace casesync::hostile {

class AppServerThread {
 public:
  explicit AppServerThread(std::unique_ptr<db::Connection> db)
      : pool_(1,
              [this] {
                if (!db_) throw db::Error("the test's connection was dropped", {{"08003", "dropped", 0}});
                appserver::PooledSession session;
                session.db = std::move(db_);
                session.service = std::make_unique<appserver::AppServerService>(*session.db, "prjKvSys.KvSys", clock_);
                return session;
              }),
        front_(pool_, metrics_, credentials_, log_, clock_) {
    db_ = std::move(db);
    port_ = front_.bind("127.0.0.1", 0);
    if (port_ <= 0) throw std::runtime_error("the application server cannot bind 127.0.0.1");
    thread_ = std::thread([this] { front_.listen(); });
  }
  ~AppServerThread() {
    front_.stop();
    thread_.join();
  }
  AppServerThread(const AppServerThread&) = delete;
  AppServerThread& operator=(const AppServerThread&) = delete;

  int port() const { return port_; }

 private:
  text::SystemClock clock_;
  std::ostringstream log_;
  appserver::Credentials credentials_;
  std::unique_ptr<db::Connection> db_;  // until the pool takes it
  appserver::SessionPool pool_;
  appserver::Metrics metrics_;
  appserver::HttpFront front_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace casesync::hostile
