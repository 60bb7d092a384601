#include "HttpFront.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "OracleRewrite.h"
#include "TokenCheck.h"
#include "appserver/DataPacket.h"
#include "appserver/Wire.h"
#include "db/Error.h"
#include "text/DateTimeText.h"

namespace casesync::appserver {

using nlohmann::json;

struct HttpFront::Server {
  httplib::Server http;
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

// The log line of one call.
std::string callLine(const text::Clock& clock, const httplib::Request& req, int status,
                     std::chrono::steady_clock::duration elapsed, const std::string& outcome) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return text::formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", clock.now()) + " " + req.remote_addr + " " + req.method +
         " " + req.path + " " + std::to_string(status) + " " + std::to_string(ms) + "ms " + outcome;
}

// Rows a successful call returned or wrote, for the metrics.
std::int64_t rowsOf(const json& request, const json& answer) {
  if (auto p = answer.find("packet"); p != answer.end()) return static_cast<std::int64_t>(p->at("rows").size());
  if (auto n = answer.find("rowsAffected"); n != answer.end() && n->is_number_integer()) return n->get<std::int64_t>();
  if (auto e = answer.find("errorCount"); e != answer.end() && e->is_number_integer()) {
    std::int64_t sent = 0;
    for (const char* list : {"inserted", "modified"})
      if (auto l = request.find(list); l != request.end() && l->is_array()) sent += static_cast<std::int64_t>(l->size());
    return sent - e->get<std::int64_t>();
  }
  return 0;
}

}  // namespace

HttpFront::HttpFront(SessionPool& pool, Metrics& metrics, std::string token, std::ostream& log,
                     const text::Clock& clock, std::size_t workers)
    : pool_(pool),
      metrics_(metrics),
      token_(std::move(token)),
      log_(log),
      clock_(clock),
      server_(std::make_unique<Server>()) {
  auto& http = server_->http;
  http.set_tcp_nodelay(true);
  // httplib takes ownership of the queue it is handed as a raw pointer.
  http.new_task_queue = [workers] { return new httplib::ThreadPool(workers == 0 ? 1 : workers); };
  // One client keeps one connection for a whole run: hundreds of calls. An
  // idle connection is dropped after two seconds (the client simply connects
  // again), because stopping the server waits for idle connections to end.
  http.set_keep_alive_max_count(100000);
  http.set_keep_alive_timeout(2);
  http.set_payload_max_length(std::size_t{256} << 20);

  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    const auto started = std::chrono::steady_clock::now();
    int status = 200;
    json answer;
    std::string outcome;
    std::string body;
    json request;

    std::string auth = req.get_header_value(std::string(wire::AuthorizationHeader));
    std::string_view given = auth;
    bool bearer = given.substr(0, wire::BearerPrefix.size()) == wire::BearerPrefix;
    if (bearer) given.remove_prefix(wire::BearerPrefix.size());
    if (!token_.empty() && !(bearer && tokensEqual(given, token_))) {
      status = 401;
      answer = {{"error", "the call carries no token or a wrong one"}};
    } else if (req.method != "POST") {
      status = 405;
      answer = {{"error", "only POST is served"}};
    } else {
      request = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
      try {
        if (request.is_discarded()) throw RequestError(400, "malformed request: the body is not JSON");
        SessionPool::Lease session = pool_.acquire();
        try {
          answer = session.service().handle(req.path, request);
        } catch (const db::Error& e) {
          // A refused statement and a lost database both arrive as a
          // db::Error; only the second leaves the session unable to answer.
          if (!session.stillAnswers())
            throw DatabaseUnavailable(std::string("the database stopped answering: ") + e.what());
          throw;
        }
        outcome = outcomeOf(answer);
      } catch (const RequestError& e) {
        status = e.status();
        answer = {{"error", e.what()}};
      } catch (const MalformedPacket& e) {
        status = 400;
        answer = {{"error", std::string("malformed request: ") + e.what()}};
      } catch (const UnsupportedBlock& e) {
        status = 422;
        answer = {{"error", e.what()}};
      } catch (const DatabaseUnavailable& e) {
        status = 503;
        answer = {{"error", std::string("socket error: the application server's database is unavailable (") +
                                e.what() + ")"},
                  {"sqlState", "08S01"}};
      } catch (const db::Error& e) {
        status = 500;
        answer = {{"error", e.what()}, {"sqlState", e.sqlState()}};
      } catch (const std::exception& e) {
        status = 500;
        answer = {{"error", e.what()}};
      }
    }
    try {
      body = answer.dump();
    } catch (const json::exception&) {
      status = 500;
      answer = {{"error", "the database returned text that is not valid UTF-8"}};
      body = answer.dump();
    }
    if (status != 200) outcome = answer.value("error", std::string());

    res.status = status;
    res.set_content(body, std::string(wire::JsonContentType));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    metrics_.record(req.path, status, std::chrono::duration<double>(elapsed).count(),
                    status == 200 ? rowsOf(request, answer) : 0);
    logLine(callLine(clock_, req, status, elapsed, outcome));
  };
  addOperatorRoutes();
  http.Post(".*", handler);
  http.Get(".*", handler);
  http.Put(".*", handler);
  http.Delete(".*", handler);
}

HttpFront::~HttpFront() { stop(); }

void HttpFront::addOperatorRoutes() {
  auto& http = server_->http;
  // Registered before the catch-all, which would otherwise take these GETs.
  // Neither needs the token: they show no case data, and a monitor should
  // not hold a unit's secret. A waiting or failing health check is logged
  // like any call.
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
    const auto elapsed = std::chrono::steady_clock::now() - started;
    metrics_.record(req.path, res.status, std::chrono::duration<double>(elapsed).count(), 0);
    logLine(callLine(clock_, req, res.status, elapsed, up ? "ok" : why));
  });
  http.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(metrics_.render(pool_.inUse(), pool_.size()), "text/plain; version=0.0.4");
  });
}

int HttpFront::bind(const std::string& address, int port) {
  auto& http = server_->http;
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

bool HttpFront::listen() { return server_->http.listen_after_bind(); }

void HttpFront::stop() { server_->http.stop(); }

void HttpFront::logLine(const std::string& line) {
  std::lock_guard lock(logMutex_);
  log_ << line << '\n' << std::flush;
}

}  // namespace casesync::appserver
