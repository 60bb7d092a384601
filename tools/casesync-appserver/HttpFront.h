// HttpFront: casesync-appserver's HTTP side. It accepts the POSTs of
// appserver/Wire.h, checks the token, hands the JSON body to the service of a
// database session leased from the pool for the call, and writes one log line
// per call (time, peer, method, path, status, duration and a short outcome —
// never the token or the rows). GET /health and GET /metrics are for
// operators (see Metrics.h); neither shows case data.
//
// While the database is unreachable a call answers 503 with an error whose
// text contains "socket error", which the plug-in reports as a broken line:
// the unit's run stops and its pending cases stay pending.
//
// Owns the HTTP server and its workers; borrows the pool, the metrics and the log stream. bind() and
// listen() run on the main thread, stop() may come from any thread; the
// handlers run on the HTTP server's worker threads.
#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "Metrics.h"
#include "SessionPool.h"
#include "text/Clock.h"

namespace casesync::appserver {

class HttpFront {
 public:
  // An empty token admits every call. `workers` HTTP threads serve the
  // connections, each one connection at a time.
  HttpFront(SessionPool& pool, Metrics& metrics, std::string token, std::ostream& log, const text::Clock& clock,
            std::size_t workers);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds the listening socket; port 0 takes any free port. Returns the port,
  // or -1 when the address cannot be bound.
  int bind(const std::string& address, int port);
  // Serves until stop(). False when serving could not start.
  bool listen();
  void stop();

 private:
  struct Server;
  void logLine(const std::string& line);

  void addOperatorRoutes();

  SessionPool& pool_;
  Metrics& metrics_;
  std::string token_;
  std::ostream& log_;
  const text::Clock& clock_;
  std::mutex logMutex_;
  std::unique_ptr<Server> server_;
};

}  // namespace casesync::appserver
