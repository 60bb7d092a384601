// RequestError: a call casesync-appserver refuses before or instead of
// touching the database, with the HTTP status it answers: 400 malformed,
// 403 a command the plug-in does not send or another unit's business, 404
// unknown path, provider or server name, 405 an operation the provider does
// not offer. A plain value; any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace casesync::appserver {

class RequestError : public std::runtime_error {
 public:
  RequestError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

}  // namespace casesync::appserver
