#include "net/LocalIdentity.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <memory>

namespace casesync::net {

namespace {

// The host name, or empty. gethostname may leave a truncated name without its
// terminator, so the buffer gets one of its own.
std::string hostName(std::size_t bufferSize) {
  std::string buffer(bufferSize + 1, '\0');
  if (::gethostname(buffer.data(), bufferSize) != 0) return {};
  buffer.resize(buffer.find('\0'));
  return buffer;
}

struct AddrInfoFree {
  void operator()(addrinfo* list) const noexcept { ::freeaddrinfo(list); }
};

}  // namespace

std::string GetLocalComputerName() {
  std::string name = hostName(255);
  name = name.substr(0, name.find('.'));
  if (name.size() > 39) name.resize(39);
  return name;
}

std::string GetLocalIPAddress() {
  // A host name longer than the 31 characters the lookup has room for counts
  // as a failure, as it would there, rather than resolving a truncated name.
  const std::string name = hostName(255);
  if (name.empty() || name.size() > 31) return {};

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &raw) != 0 || raw == nullptr) return {};
  std::unique_ptr<addrinfo, AddrInfoFree> list(raw);

  const auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  std::array<char, INET_ADDRSTRLEN> text{};
  if (::inet_ntop(AF_INET, &address->sin_addr, text.data(), text.size()) == nullptr) return {};
  return text.data();
}

}  // namespace casesync::net
