// casesync-appserver: the application server of the application-server path.
// Serves the handshake, the remote methods and the remote dataset providers
// over HTTP/JSON in front of a pool of database sessions. See ServerOptions.cpp
// for the command line.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "AppServerService.h"
#include "HttpFront.h"
#include "Metrics.h"
#include "ServerDatabase.h"
#include "ServerOptions.h"
#include "SessionPool.h"
#include "text/SystemClock.h"

using namespace casesync;

int main(int argc, char** argv) {
  appserver::ServerOptions options;
  try {
    const char* envToken = std::getenv("CASESYNC_APPSERVER_TOKEN");
    options = appserver::parseServerOptions({argv + 1, argv + argc}, envToken ? envToken : "");
  } catch (const std::invalid_argument& e) {
    std::cerr << "casesync-appserver: " << e.what() << "\n" << appserver::kServerUsage;
    return 2;
  }
  if (options.help) {
    std::cout << appserver::kServerUsage;
    return 0;
  }

  // The signals are taken by one waiting thread, not by a handler: stopping
  // the HTTP server is not something a signal handler may do. Blocked here,
  // before any thread starts, so every thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  text::SystemClock clock;
  appserver::SessionPool pool(static_cast<std::size_t>(options.dbSessions), [&] {
    appserver::PooledSession session;
    session.db = appserver::openServerSession(options.connectionString);
    session.service = std::make_unique<appserver::AppServerService>(*session.db, options.serverName, clock);
    return session;
  });
  // A database that cannot be reached at start is most often a wrong --db:
  // say so now rather than on every call.
  try {
    pool.acquire();
  } catch (const std::exception& e) {
    std::cerr << "casesync-appserver: cannot open the database: " << e.what() << "\n";
    return 1;
  }

  appserver::Metrics metrics;
  appserver::HttpFront front(pool, metrics, options.token, std::cerr, clock,
                             appserver::httpWorkersFor(options.dbSessions));
  int port = front.bind(options.listen, options.port);
  if (port < 0) {
    std::cerr << "casesync-appserver: cannot listen on " << options.listen << ":" << options.port << "\n";
    return 1;
  }
  std::cout << "casesync-appserver listening on " << options.listen << ":" << port << std::endl;

  // A stop that comes before the server has started serving would be lost
  // (there is nothing to stop yet), so the waiter repeats it until serving
  // has ended.
  std::atomic<bool> servingEnded{false};
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    while (!servingEnded) {
      front.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  bool served = front.listen();
  servingEnded = true;
  // listen() also returns when serving fails; wake the waiter so it can end.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return served ? 0 : 1;
}
