// The two ways a call through the application-server link fails.
//
// LinkError: the transport failed (no server at the address, connection
// refused or dropped, timeout, an answer that is not the server's JSON). Its
// text always contains "socket error", which is what the case transfer
// window's error hook looks for to tell the user the network is down.
//
// RemoteError: the server answered and refused the call (unknown server name,
// missing token, malformed request, a statement its database rejected). Its
// text is the server's message; sqlState is set when the database gave one.
#pragma once

#include <stdexcept>
#include <string>

namespace casesync::appserver {

class LinkError : public std::runtime_error {
 public:
  explicit LinkError(const std::string& detail) : std::runtime_error("socket error: " + detail) {}
};

class RemoteError : public std::runtime_error {
 public:
  RemoteError(int status, const std::string& message, std::string sqlState = {})
      : std::runtime_error(message), status_(status), sqlState_(std::move(sqlState)) {}
  int status() const noexcept { return status_; }
  const std::string& sqlState() const noexcept { return sqlState_; }

 private:
  int status_;
  std::string sqlState_;
};

}  // namespace casesync::appserver
