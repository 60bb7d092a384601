// AppServerService: what casesync-appserver does for each call, apart from
// HTTP — the handshake, the remote methods and the remote dataset providers.
//
// Requests and answers are the JSON objects of appserver/Wire.h. Every
// command text is recognised as one the plug-in sends (CommandShapes.h) and
// answered with the server's own bound statements (BoundStatements.h), kept
// to the calling unit's business; anything else is refused before it reaches
// the database. A request is checked whole before anything is written, so a
// malformed or refused one changes nothing.
//
// Each session of the server's pool (SessionPool.h) has a service of its own
// on its connection; the pool hands a session to one call at a time.
//
// Borrows the connection and the clock, which must outlive it. Database work
// is serialised on a mutex, because a db::Connection is used by one thread
// at a time, for a caller that shares one service between threads. Only
// withSession() knows where the session comes from.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Credentials.h"
#include "RequestError.h"
#include "db/Connection.h"
#include "text/Clock.h"

namespace casesync::appserver {

// The answer to one call, and for a call that writes, what the audit line
// says about it: the kind of write and the rows it changed.
struct Reply {
  Reply() = default;
  Reply(nlohmann::json a, std::string w = {}, std::int64_t r = 0)
      : answer(std::move(a)), write(std::move(w)), rows(r) {}
  nlohmann::json answer;
  std::string write;  // empty for a call that only reads
  std::int64_t rows = 0;
};

class AppServerService {
 public:
  AppServerService(db::Connection& db, std::string serverName, const text::Clock& clock);

  // Answers one call by `caller`. Throws RequestError, MalformedPacket (a
  // malformed value list), or db::Error when the database refuses.
  Reply handle(std::string_view path, const nlohmann::json& request, const Caller& caller);

 private:
  struct Provider;
  struct ApplyRequest;
  nlohmann::json connect(const nlohmann::json& request) const;
  Reply method(std::string_view name, const nlohmann::json& request, const Caller& caller);
  Reply provider(std::string_view rest, const nlohmann::json& request, const Caller& caller);
  Reply open(const Provider& p, const nlohmann::json& request, const Caller& caller);
  Reply apply(const Provider& p, const nlohmann::json& request, const Caller& caller);
  Reply execute(const Provider& p, const nlohmann::json& request, const Caller& caller);

  template <class Work>
  auto withSession(Work&& work);

  db::Connection& db_;
  std::string serverName_;
  const text::Clock& clock_;
  std::mutex mutex_;
};

}  // namespace casesync::appserver
