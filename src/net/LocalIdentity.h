// LocalIdentity: this computer's name and first IPv4 address, as the
// local-address check compares them with the configured server addresses.
//
// GetLocalComputerName and GetLocalIPAddress never fail: any failure gives an
// empty text, and the check then compares against a list with empty entries.
// The class only lets tests give other answers. Stateless; any thread.
#pragma once

#include <string>

namespace casesync::net {

// The computer's name: the host name up to its first dot (the short name a
// workstation is known by on its network), at most 39 characters. Empty when
// the system gives none.
std::string GetLocalComputerName();

// The first IPv4 address the computer's host name resolves to, as four
// decimal numbers joined by dots; empty on any failure.
std::string GetLocalIPAddress();

class LocalIdentity {
 public:
  virtual ~LocalIdentity() = default;
  virtual std::string computerName() const { return GetLocalComputerName(); }
  virtual std::string ipAddress() const { return GetLocalIPAddress(); }
};

}  // namespace casesync::net
