// HttpFront: casesync-appserver's HTTP side. It accepts the POSTs of
// appserver/Wire.h, hands the JSON body to the service of a database session
// leased from the pool for the call, and writes one log line per call (time,
// peer, unit, method, path, status, duration and a short outcome) and one
// audit line per write (time, unit, kind of write, rows) — never a token or
// case data.
//
// Before a body is read, a call must be a POST, carry a token the
// credentials know (401 at once) and declare a body no larger than the
// limit (413); over TLS when a certificate is given. The two operator GETs
// are the exception: /health (200 while the database answers, 503 when not)
// and /metrics (call counts, durations, rows moved and sessions in use, see
// Metrics.h) need no token, because a load balancer or monitor should not
// hold a unit's secret and neither shows case data or anything of a token.
//
// While the database is unreachable a call answers 503 with an error whose
// text contains "socket error", which the plug-in reports as a broken line:
// the unit's run stops and its pending cases stay pending.
//
// Owns the HTTP server and its workers; borrows the pool, the metrics, the
// credentials and the log stream. bind() and listen() run on the main
// thread, stop() may come from any thread; the handlers run on the HTTP
// server's worker threads.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "Credentials.h"
#include "Metrics.h"
#include "SessionPool.h"
#include "text/Clock.h"

namespace casesync::appserver {

struct FrontOptions {
  // 100 cases of the upload are well under a megabyte, a county's status
  // list less; this leaves room for wide rows without letting a caller make
  // the server hold hundreds of megabytes.
  std::size_t maxBody = std::size_t{16} << 20;
  std::string tlsCert;  // PEM files; both empty: plain HTTP
  std::string tlsKey;
  // HTTP threads, each serving one connection at a time (httpWorkersFor()).
  std::size_t workers = 16;
};

class HttpFront {
 public:
  // Throws std::runtime_error when the TLS certificate or key cannot be used.
  HttpFront(SessionPool& pool, Metrics& metrics, const Credentials& credentials, std::ostream& log,
            const text::Clock& clock, const FrontOptions& options = {});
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
  void addOperatorRoutes();
  void logLine(const std::string& line);
  std::string now() const;

  SessionPool& pool_;
  Metrics& metrics_;
  const Credentials& credentials_;
  std::ostream& log_;
  const text::Clock& clock_;
  std::mutex logMutex_;
  std::unique_ptr<Server> server_;
};

}  // namespace casesync::appserver
