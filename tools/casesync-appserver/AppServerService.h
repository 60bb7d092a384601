// AppServerService: what casesync-appserver does for each call, apart from
// HTTP — the handshake, the remote methods and the remote dataset providers,
// run on one database session of the server's pool (SessionPool.h).
//
// Requests and answers are the JSON objects of appserver/Wire.h. A request is
// checked whole before anything is written, so a malformed one changes
// nothing. On SQLite the Oracle commands of the plug-in are rewritten first
// (OracleRewrite.h); MariaDB, in Oracle mode, gets them as sent but for the
// FROM its DELETE needs; other databases get them as sent.
//
// Borrows the connection and the clock, which must outlive it. The pool gives
// each session's service to one call at a time; the mutex keeps that true for
// a caller that shares one service between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ServerDatabase.h"
#include "db/Connection.h"
#include "text/Clock.h"

namespace casesync::appserver {

// A call the server refuses before touching the database: 400 malformed,
// 404 unknown path, provider or server name, 405 an operation the provider
// does not offer, 422 a command it cannot map to a table.
class RequestError : public std::runtime_error {
 public:
  RequestError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

class AppServerService {
 public:
  AppServerService(db::Connection& db, std::string serverName, const text::Clock& clock);

  // Answers one call. Throws RequestError, MalformedPacket (a malformed value
  // list), UnsupportedBlock, or db::Error when the database refuses.
  nlohmann::json handle(std::string_view path, const nlohmann::json& request);

 private:
  struct Provider;
  nlohmann::json connect(const nlohmann::json& request) const;
  nlohmann::json method(std::string_view name, const nlohmann::json& request);
  nlohmann::json provider(std::string_view rest, const nlohmann::json& request);
  nlohmann::json apply(const Provider& p, const nlohmann::json& request);

  std::unique_ptr<db::Cursor> query(std::string_view command);
  std::int64_t run(std::string_view command);

  db::Connection& db_;
  std::string serverName_;
  const text::Clock& clock_;
  Engine engine_;
  std::mutex mutex_;
};

}  // namespace casesync::appserver
