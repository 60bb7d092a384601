// SocketApp: the plug-in's link to the application server.
//
// Address, registered server name, port and token are set before open();
// open() makes the handshake that names the server, and every later call is
// one request on the same kept-alive HTTP connection. Any transport failure
// throws LinkError ("socket error …") and leaves the link closed, so a step
// that checks connected() afterwards knows to connect again; a refusal by
// the server throws RemoteError and leaves the link as it was.
//
// With a statement trace installed, the handshake and every call are
// reported to it under "AppServer": the path, the statement the call
// carries, the rows read or written, and the error when it failed.
//
// Owned by the window (or by whoever opens a temporary link); not copyable.
// User-interface thread only.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace casesync::db {
class StatementTrace;
}

namespace casesync::appserver {

class SocketApp {
 public:
  SocketApp();
  ~SocketApp();
  SocketApp(const SocketApp&) = delete;
  SocketApp& operator=(const SocketApp&) = delete;

  void setAddress(std::string address) { address_ = std::move(address); }
  void setServerName(std::string name) { serverName_ = std::move(name); }
  void setPort(int port) { port_ = port; }
  // Empty: send no token.
  void setToken(std::string token) { token_ = std::move(token); }
  // HTTPS, the server's certificate and host name verified against the PEM
  // file `caFile`, or the system's trust store when it is empty. A
  // certificate that does not verify is a transport failure like any other.
  void setTls(bool useTls, std::string caFile = {}) {
    useTls_ = useTls;
    caFile_ = std::move(caFile);
  }
  // How long to wait for the connection to be made, and for an answer. The
  // answer may take as long as the server's statement, so it is generous.
  void setTimeouts(std::chrono::seconds connect, std::chrono::seconds answer);

  // Calls from now on report to `trace` (null: to none); borrowed.
  void traceTo(db::StatementTrace* trace) { trace_ = trace; }

  const std::string& address() const { return address_; }
  const std::string& serverName() const { return serverName_; }
  int port() const { return port_; }

  // Connects and makes the handshake. Throws LinkError or RemoteError; the
  // link stays closed then.
  void open();
  void close() noexcept;
  bool connected() const { return connected_; }

  // One call: POSTs `request` to `path` and returns the answer's JSON object.
  // Throws LinkError when the link is not open or the transport fails (the
  // link is closed then), RemoteError when the server refuses the call.
  nlohmann::json call(std::string_view path, const nlohmann::json& request);

 private:
  struct Transport;
  nlohmann::json post(std::string_view path, const nlohmann::json& request);
  nlohmann::json callUntraced(std::string_view path, const nlohmann::json& request);
  nlohmann::json callTraced(std::string_view path, const nlohmann::json& request);
  void handshake();

  std::string address_ = "127.0.0.1";
  std::string serverName_;
  int port_ = 211;
  std::string token_;
  bool useTls_ = false;
  std::string caFile_;
  std::chrono::seconds connectTimeout_{10};
  std::chrono::seconds answerTimeout_{600};
  std::unique_ptr<Transport> transport_;
  bool connected_ = false;
  db::StatementTrace* trace_ = nullptr;
};

}  // namespace casesync::appserver
