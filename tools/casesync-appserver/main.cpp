// casesync-appserver: the application server of the application-server path.
// Serves the handshake, the remote methods and the remote dataset providers
// over HTTP/JSON (or HTTPS) in front of a pool of database sessions. See
// ServerOptions.cpp for the command line.
//
// Exit status: 0 stopped by a signal, 64 a usage error (a bad command line,
// or an unsafe one such as serving the network with no token), 1 the server
// could not start or serve.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "AppServerService.h"
#include "Credentials.h"
#include "HttpFront.h"
#include "Metrics.h"
#include "ServerDatabase.h"
#include "ServerOptions.h"
#include "SessionPool.h"
#include "text/SystemClock.h"

using namespace casesync;

namespace {

constexpr int kUsageError = 64;
constexpr int kCannotServe = 1;

int printNewToken(const std::string& unit) {
  if (!appserver::isUnitCode(unit)) {
    std::cerr << "casesync-appserver: \"" << unit << "\" cannot be a unit code (empty, blank or '#')\n";
    return kUsageError;
  }
  const std::string token = appserver::newToken();
  std::cout << token << "\n" << appserver::unitsFileLine(unit, token) << "\n";
  return 0;
}

// Serves until SIGINT or SIGTERM. The signals are taken by one waiting
// thread, not by a handler: stopping the HTTP server is not something a
// signal handler may do. Blocked before any thread starts, so every thread
// inherits the mask.
int serve(const appserver::ServerOptions& options) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::vector<appserver::UnitCredential> units;
  if (!options.unitsFile.empty()) units = appserver::readUnitsFile(options.unitsFile);
  const appserver::Credentials credentials(options.token, std::move(units));
  const bool loopback = appserver::isLoopbackAddress(options.listen);
  if (!loopback && !credentials.required() && !options.allowAnonymous) {
    std::cerr << "casesync-appserver: refusing to serve " << options.listen
              << " without --units or --token: anyone on the network could read and change every case "
                 "(--allow-anonymous if that is really meant)\n";
    return kUsageError;
  }
  if (!loopback && options.tlsCert.empty())
    std::cerr << "casesync-appserver: warning: serving " << options.listen
              << " without TLS; tokens and cases cross the network readable (--tls-cert, --tls-key)\n";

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
    return kCannotServe;
  }

  appserver::Metrics metrics;
  appserver::HttpFront front(pool, metrics, credentials, std::cerr, clock,
                             {options.maxBody, options.tlsCert, options.tlsKey,
                              appserver::httpWorkersFor(options.dbSessions)});
  int port = front.bind(options.listen, options.port);
  if (port < 0) {
    std::cerr << "casesync-appserver: cannot listen on " << options.listen << ":" << options.port << "\n";
    return kCannotServe;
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
  return served ? 0 : kCannotServe;
}

}  // namespace

int main(int argc, char** argv) {
  appserver::ServerOptions options;
  try {
    const char* envToken = std::getenv("CASESYNC_APPSERVER_TOKEN");
    options = appserver::parseServerOptions({argv + 1, argv + argc}, envToken ? envToken : "");
  } catch (const std::invalid_argument& e) {
    std::cerr << "casesync-appserver: " << e.what() << "\n" << appserver::kServerUsage;
    return kUsageError;
  }
  if (options.help) {
    std::cout << appserver::kServerUsage;
    return 0;
  }
  try {
    if (!options.newTokenFor.empty()) return printNewToken(options.newTokenFor);
    return serve(options);
  } catch (const std::exception& e) {
    // A units file or certificate that cannot be used, no random source:
    // the server cannot run, which is what 1 says.
    std::cerr << "casesync-appserver: " << e.what() << "\n";
    return kCannotServe;
  }
}
