#include "HttpFront.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "appserver/DataPacket.h"
#include "appserver/Wire.h"
#include "db/Error.h"
#include "text/DateTimeText.h"

namespace casesync::appserver {

using nlohmann::json;

struct HttpFront::Server {
  std::unique_ptr<httplib::Server> http;
  int listening = -1;  // the listening socket, owned by `http`
};

namespace {

// What the log line says about a successful answer: how many rows moved.
std::string outcomeOf(const json& answer) {
  if (auto p = answer.find("packet"); p != answer.end())
    return "rows=" + std::to_string(p->at("rows").size());
  if (auto n = answer.find("rowsAffected"); n != answer.end()) return "affected=" + n->dump();
  if (auto e = answer.find("errorCount"); e != answer.end()) return "rowErrors=" + e->dump();
  return "ok";
}

std::string_view bearerOf(const std::string& authorization) {
  std::string_view given = authorization;
  if (given.substr(0, wire::BearerPrefix.size()) != wire::BearerPrefix) return {};
  given.remove_prefix(wire::BearerPrefix.size());
  return given;
}

struct Answered {
  int status = 200;
  json answer;
};

// Runs one call on a session leased from the pool for its length.
Answered answerCall(SessionPool& pool, const httplib::Request& req, const json& request, const Caller& caller,
                    Reply& reply) {
  try {
    if (request.is_discarded()) throw RequestError(400, "malformed request: the body is not JSON");
    SessionPool::Lease session = pool.acquire();
    try {
      reply = session.service().handle(req.path, request, caller);
    } catch (const db::Error& e) {
      // A refused statement and a lost database both arrive as a db::Error;
      // only the second leaves the session unable to answer.
      if (!session.stillAnswers())
        throw DatabaseUnavailable(std::string("the database stopped answering: ") + e.what());
      throw;
    }
    return {200, reply.answer};
  } catch (const RequestError& e) {
    return {e.status(), {{"error", e.what()}}};
  } catch (const MalformedPacket& e) {
    return {400, {{"error", std::string("malformed request: ") + e.what()}}};
  } catch (const DatabaseUnavailable& e) {
    return {503,
            {{"error", std::string("socket error: the application server's database is unavailable (") + e.what() +
                           ")"},
             {"sqlState", "08S01"}}};
  } catch (const db::Error& e) {
    return {500, {{"error", e.what()}, {"sqlState", e.sqlState()}}};
  } catch (const std::exception& e) {
    return {500, {{"error", e.what()}}};
  }
}

// Rows a successful call returned or wrote, for the metrics.
std::int64_t rowsOf(const json& answer, const Reply& reply) {
  if (auto p = answer.find("packet"); p != answer.end()) return static_cast<std::int64_t>(p->at("rows").size());
  return reply.rows;
}

double secondsSince(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

bool isOperatorGet(const httplib::Request& req) {
  return req.method == "GET" && (req.path == "/health" || req.path == "/metrics");
}

std::unique_ptr<httplib::Server> makeServer(const FrontOptions& options) {
  if (options.tlsCert.empty() && options.tlsKey.empty()) return std::make_unique<httplib::Server>();
  auto tls = std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
  if (!tls->is_valid())
    throw std::runtime_error("cannot use the TLS certificate " + options.tlsCert + " with the key " + options.tlsKey);
  return tls;
}

}  // namespace

HttpFront::HttpFront(SessionPool& pool, Metrics& metrics, const Credentials& credentials, std::ostream& log,
                     const text::Clock& clock, const FrontOptions& options)
    : pool_(pool),
      metrics_(metrics),
      credentials_(credentials),
      log_(log),
      clock_(clock),
      server_(std::make_unique<Server>()) {
  server_->http = makeServer(options);
  auto& http = *server_->http;
  http.set_tcp_nodelay(true);
  // httplib takes ownership of the queue it is handed as a raw pointer.
  const std::size_t workers = options.workers == 0 ? 1 : options.workers;
  http.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  // One client keeps one connection for a whole run: hundreds of calls. An
  // idle connection is dropped after two seconds (the client simply connects
  // again), because stopping the server waits for idle connections to end.
  http.set_keep_alive_max_count(100000);
  http.set_keep_alive_timeout(2);
  http.set_payload_max_length(options.maxBody);

  // Runs before the body is read: a caller without a valid token, or with a
  // body over the limit, costs the server no more than the headers.
  const std::size_t maxBody = options.maxBody;
  http.set_pre_routing_handler([this, maxBody](const httplib::Request& req, httplib::Response& res) {
    if (isOperatorGet(req)) return httplib::Server::HandlerResponse::Unhandled;
    int status = 0;
    std::string error;
    if (req.method != "POST") {
      status = 405;
      error = "only POST is served";
    } else if (!credentials_.identify(bearerOf(req.get_header_value(std::string(wire::AuthorizationHeader))))) {
      status = 401;
      error = "the call carries no token or a wrong one";
    } else if (req.get_header_value<std::uint64_t>("Content-Length") > maxBody) {
      status = 413;
      error = "the body is larger than " + std::to_string(maxBody) + " bytes";
    }
    if (status == 0) return httplib::Server::HandlerResponse::Unhandled;
    res.status = status;
    // The body is left unread; the connection cannot carry another call.
    res.set_header("Connection", "close");
    res.set_content(json{{"error", error}}.dump(), std::string(wire::JsonContentType));
    metrics_.record(req.path, status, 0, 0);
    logLine(now() + " " + req.remote_addr + " - " + req.method + " " + req.path + " " + std::to_string(status) +
            " 0ms " + error);
    return httplib::Server::HandlerResponse::Handled;
  });

  http.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
    const auto started = std::chrono::steady_clock::now();
    const Caller caller =
        credentials_.identify(bearerOf(req.get_header_value(std::string(wire::AuthorizationHeader)))).value();
    Reply reply;
    const json request = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    Answered a = answerCall(pool_, req, request, caller, reply);
    std::string body;
    try {
      body = a.answer.dump();
    } catch (const json::exception&) {
      a = {500, {{"error", "the database returned text that is not valid UTF-8"}}};
      body = a.answer.dump();
    }
    const std::string outcome = a.status == 200 ? outcomeOf(a.answer) : a.answer.value("error", std::string());
    res.status = a.status;
    res.set_content(body, std::string(wire::JsonContentType));
    metrics_.record(req.path, a.status, secondsSince(started), a.status == 200 ? rowsOf(a.answer, reply) : 0);
#ifdef CPPHTTPLIB_ZLIB_SUPPORT
    // The HTTP library compresses the answer when the client accepts gzip or
    // deflate, and takes request bodies compressed either way; saying so lets
    // the client compress its requests too (a client that does not read this
    // header simply sends them plain).
    res.set_header(std::string(wire::AcceptEncodingHeader), std::string(wire::CompressedEncodings));
#endif
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    logLine(now() + " " + req.remote_addr + " " + caller.name() + " " + req.method + " " + req.path + " " +
            std::to_string(a.status) + " " + std::to_string(ms.count()) + "ms " + outcome);
    if (a.status == 200 && !reply.write.empty())
      logLine(now() + " AUDIT unit=" + caller.name() + " write=" + reply.write + " rows=" + std::to_string(reply.rows));
  });
  addOperatorRoutes();
}

HttpFront::~HttpFront() { stop(); }

void HttpFront::addOperatorRoutes() {
  auto& http = *server_->http;
  http.Get("/health", [this](const httplib::Request& req, httplib::Response& res) {
    const auto started = std::chrono::steady_clock::now();
    bool up = false;
    std::string why;
    try {
      SessionPool::Lease session = pool_.acquire();
      up = session.stillAnswers();
      if (!up) why = "the database does not answer";
    } catch (const DatabaseUnavailable& e) {
      why = e.what();
    }
    res.status = up ? 200 : 503;
    res.set_content(up ? "ok\n" : "unavailable\n", "text/plain");
    metrics_.record(req.path, res.status, secondsSince(started), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    logLine(now() + " " + req.remote_addr + " - GET /health " + std::to_string(res.status) + " " +
            std::to_string(ms.count()) + "ms " + (up ? "ok" : why));
  });
  http.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(metrics_.render(pool_.inUse(), pool_.size()), "text/plain; version=0.0.4");
  });
}

int HttpFront::bind(const std::string& address, int port) {
  auto& http = *server_->http;
  int& listening = server_->listening;
  http.set_socket_options([&listening](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  const int bound = port == 0 ? http.bind_to_any_port(address) : (http.bind_to_port(address, port) ? port : -1);
  // httplib listens with a backlog of 5. When a county's units connect at the
  // same moment, connections beyond it are dropped by the kernel and those
  // units' runs fail; listening again on the socket only raises the backlog.
  if (bound > 0 && listening >= 0) ::listen(listening, SOMAXCONN);
  return bound;
}

bool HttpFront::listen() { return server_->http->listen_after_bind(); }

void HttpFront::stop() { server_->http->stop(); }

std::string HttpFront::now() const { return text::formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", clock_.now()); }

void HttpFront::logLine(const std::string& line) {
  // A path or a refused field name comes from the caller; a line break in
  // it must not make a line of its own (a forged audit line, say).
  std::string safe = line;
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  std::lock_guard lock(logMutex_);
  log_ << safe << '\n' << std::flush;
}

}  // namespace casesync::appserver
