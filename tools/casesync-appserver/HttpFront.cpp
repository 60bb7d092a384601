#include "HttpFront.h"

#include <httplib.h>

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

}  // namespace

HttpFront::HttpFront(AppServerService& service, std::string token, std::ostream& log, const text::Clock& clock)
    : service_(service), token_(std::move(token)), log_(log), clock_(clock), server_(std::make_unique<Server>()) {
  auto& http = server_->http;
  http.set_tcp_nodelay(true);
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
      json request = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
      try {
        if (request.is_discarded()) throw RequestError(400, "malformed request: the body is not JSON");
        answer = service_.handle(req.path, request);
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
#ifdef CPPHTTPLIB_ZLIB_SUPPORT
    // The HTTP library compresses the answer when the client accepts gzip or
    // deflate, and takes request bodies compressed either way; saying so lets
    // the client compress its requests too (a client that does not read this
    // header simply sends them plain).
    res.set_header(std::string(wire::AcceptEncodingHeader), std::string(wire::CompressedEncodings));
#endif
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    logLine(text::formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", clock_.now()) + " " + req.remote_addr + " " +
            req.method + " " + req.path + " " + std::to_string(status) + " " + std::to_string(ms.count()) + "ms " +
            outcome);
  };
  http.Post(".*", handler);
  http.Get(".*", handler);
  http.Put(".*", handler);
  http.Delete(".*", handler);
}

HttpFront::~HttpFront() { stop(); }

int HttpFront::bind(const std::string& address, int port) {
  auto& http = server_->http;
  if (port == 0) return http.bind_to_any_port(address);
  return http.bind_to_port(address, port) ? port : -1;
}

bool HttpFront::listen() { return server_->http.listen_after_bind(); }

void HttpFront::stop() { server_->http.stop(); }

void HttpFront::logLine(const std::string& line) {
  std::lock_guard lock(logMutex_);
  log_ << line << '\n' << std::flush;
}

}  // namespace casesync::appserver
