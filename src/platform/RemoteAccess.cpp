#include "platform/RemoteAccess.h"

namespace casesync::platform {

void wipeSecret(std::string& secret) noexcept {
  // Writes through a volatile pointer are not removed as dead stores.
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

DialParams::~DialParams() { wipeSecret(password); }

}  // namespace casesync::platform
