#include "appserver/SocketApp.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "appserver/LinkErrors.h"
#include "appserver/Wire.h"
#include "db/StatementTrace.h"

namespace casesync::appserver {

struct SocketApp::Transport {
  explicit Transport(const std::string& schemeHostPort) : client(schemeHostPort) {}
  httplib::Client client;
};

namespace {

// Writing to a connection the server has already closed raises SIGPIPE, and
// its default action ends the process — here the host application. The
// HTTP library does not suppress it on the client side, and the plug-in must
// not change the host's process-wide signal handling, so the signal is held
// back for this thread while a call runs and one the call caused is
// discarded; the failed write then surfaces as an ordinary transport error.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeGuard() {
    if (!alreadyPending_) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &none) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool alreadyPending_ = false;
};

constexpr std::string_view kTraceLabel = "AppServer";

// What a call read or wrote: the rows of the packet it brought back, the
// rows it sent, or the rows the server says the statement changed.
std::optional<std::int64_t> rowsOfCall(const nlohmann::json& request, const nlohmann::json& answer) {
  if (auto packet = answer.find("packet"); packet != answer.end() && packet->is_object()) {
    if (auto rows = packet->find("rows"); rows != packet->end() && rows->is_array())
      return static_cast<std::int64_t>(rows->size());
  }
  if (auto n = answer.find("rowsAffected"); n != answer.end() && n->is_number_integer()) return n->get<std::int64_t>();
  std::int64_t sent = 0;
  bool sends = false;
  for (const char* key : {"inserted", "modified"}) {
    if (auto rows = request.find(key); rows != request.end() && rows->is_array()) {
      sent += static_cast<std::int64_t>(rows->size());
      sends = true;
    }
  }
  if (sends) return sent;
  return std::nullopt;
}

std::vector<db::ErrorRecord> callErrors(const std::exception& failure) {
  if (const auto* refused = dynamic_cast<const RemoteError*>(&failure))
    // The HTTP status stands where a database's native error would.
    return {db::ErrorRecord{refused->sqlState(), refused->what(), refused->status()}};
  return db::errorsOf(failure);
}

}  // namespace

SocketApp::SocketApp() = default;
SocketApp::~SocketApp() { close(); }

void SocketApp::setTimeouts(std::chrono::seconds connect, std::chrono::seconds answer) {
  connectTimeout_ = connect;
  answerTimeout_ = answer;
}

void SocketApp::open() {
  close();
  if (port_ <= 0 || port_ > 65535) throw LinkError("port " + std::to_string(port_) + " is not a TCP port");
  const bool ipv6 = address_.find(':') != std::string::npos;
  const std::string host = ipv6 ? "[" + address_ + "]" : address_;
  transport_ = std::make_unique<Transport>((useTls_ ? "https://" : "http://") + host + ":" + std::to_string(port_));
  auto& c = transport_->client;
  if (!c.is_valid()) {
    transport_.reset();
    throw LinkError("\"" + address_ + "\" is not an address");
  }
  if (useTls_) {
    if (!caFile_.empty()) c.set_ca_cert_path(caFile_);
    c.enable_server_certificate_verification(true);
  }
  c.set_connection_timeout(connectTimeout_);
  c.set_read_timeout(answerTimeout_);
  c.set_write_timeout(answerTimeout_);
  c.set_keep_alive(true);
  // Calls are small request/answer pairs on one connection; without this
  // each would wait out a delayed acknowledgement.
  c.set_tcp_nodelay(true);
  if (!token_.empty()) c.set_bearer_token_auth(token_);
#ifdef CPPHTTPLIB_ZLIB_SUPPORT
  // Answers (pages of cases) come compressed when the server can; requests
  // are compressed once the server says it takes them (post()).
  c.set_default_headers({{std::string(wire::AcceptEncodingHeader), std::string(wire::CompressedEncodings)}});
  c.set_decompress(true);
#endif
  try {
    handshake();
  } catch (...) {
    transport_.reset();
    throw;
  }
  connected_ = true;
}

void SocketApp::close() noexcept {
  connected_ = false;
  if (transport_) {
    transport_->client.stop();
    transport_.reset();
  }
}

void SocketApp::handshake() {
  const nlohmann::json request = {{"server", serverName_}, {"classId", std::string(wire::ServerClassId)}};
  if (!trace_) {
    post(wire::Connect, request);
    return;
  }
  // The address and the registered name carry no personal data; the token is never part of a request body.
  const std::string where = (useTls_ ? "https://" : "http://") + address_ + ":" + std::to_string(port_) + " " + serverName_;
  db::StatementTrace::Entry e;
  e.label = kTraceLabel;
  e.verb = "connect";
  e.statement = where;
  e.maskStatement = false;
  trace_->record(
      e, [&] { return post(wire::Connect, request); }, [](db::StatementTrace::Entry&, const nlohmann::json&) {},
      callErrors);
}

nlohmann::json SocketApp::call(std::string_view path, const nlohmann::json& request) {
  return trace_ ? callTraced(path, request) : callUntraced(path, request);
}

nlohmann::json SocketApp::callTraced(std::string_view path, const nlohmann::json& request) {
  db::StatementTrace::Entry e;
  e.label = kTraceLabel;
  e.verb = path;
  std::string command;
  if (auto c = request.find("command"); c != request.end() && c->is_string()) command = c->get<std::string>();
  e.statement = command;
  return trace_->record(
      e, [&] { return callUntraced(path, request); },
      [&request](db::StatementTrace::Entry& done, const nlohmann::json& answer) {
        done.rows = rowsOfCall(request, answer);
        // An apply that went through may still have refused rows: they are its error list.
        if (auto errors = answer.find("errors"); errors != answer.end() && errors->is_array()) {
          for (const auto& rowError : *errors) {
            auto m = rowError.find("message");
            done.errors.push_back(
                db::ErrorRecord{"", m != rowError.end() && m->is_string() ? m->get<std::string>() : "row error", 0});
          }
        }
      },
      callErrors);
}

nlohmann::json SocketApp::callUntraced(std::string_view path, const nlohmann::json& request) {
  if (!connected_ || !transport_) throw LinkError("the link to the application server is not open");
  try {
    return post(path, request);
  } catch (const LinkError&) {
    close();
    throw;
  }
}

nlohmann::json SocketApp::post(std::string_view path, const nlohmann::json& request) {
  const std::string where = address_ + ":" + std::to_string(port_);
  const std::string body = request.dump();
  httplib::Result res = [&] {
    SigpipeGuard guard;
    return transport_->client.Post(std::string(path), body, std::string(wire::JsonContentType));
  }();
  if (!res) throw LinkError(httplib::to_string(res.error()) + " talking to " + where);
#ifdef CPPHTTPLIB_ZLIB_SUPPORT
  if (res->get_header_value(std::string(wire::AcceptEncodingHeader)).find("gzip") != std::string::npos)
    transport_->client.set_compress(true);
#endif

  nlohmann::json answer = nlohmann::json::parse(res->body, nullptr, /*allow_exceptions=*/false);
  if (res->status >= 200 && res->status < 300) {
    // Something else listening on the port answers, but not in our terms:
    // for the user that is the same as no application server there.
    if (!answer.is_object()) throw LinkError("the program at " + where + " is not an application server");
    return answer;
  }
  std::string message = "application server answered HTTP " + std::to_string(res->status);
  std::string sqlState;
  if (answer.is_object()) {
    if (auto e = answer.find("error"); e != answer.end() && e->is_string()) message = e->get<std::string>();
    if (auto s = answer.find("sqlState"); s != answer.end() && s->is_string()) sqlState = s->get<std::string>();
  }
  throw RemoteError(res->status, message, sqlState);
}

}  // namespace casesync::appserver
