/*
 * Starts and stops the application server as a child process on one loopback port chosen at the
 * first start and kept for each restart. start decides the server is up when its log gains a new
 * "listening on" line, and retries when the process exits before that; stop signals, escalates to
 * SIGKILL and reaps.
 */
#include "AppServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace casesync::soak {

namespace {

// A port nobody listens on now; the server then keeps it across restarts.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // Port zero in the address lets the kernel choose a free port, which getsockname then reports.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  if (port <= 0) throw std::runtime_error("no free port on 127.0.0.1");
  return port;
}

std::size_t countListening(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::string line;
  std::size_t n = 0;
  while (std::getline(in, line))
    if (line.find("listening on") != std::string::npos) ++n;
  return n;
}

}  // namespace

AppServer::AppServer(std::filesystem::path binary, std::filesystem::path database, std::filesystem::path log)
    : binary_(std::move(binary)), database_(std::move(database)), log_(std::move(log)) {}

void AppServer::start() {
  // Chosen only once; later starts reuse port_, so the address given to the host stays the same.
  if (port_ == 0) port_ = freePort();
  // The log is appended to across starts, so only a count above the lines already there shows that
  // this start listens.
  const std::size_t before = countListening(log_);
  // A port just released by a killed server may take a moment to be free again.
  for (int attempt = 0; attempt < 50; ++attempt) {
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{binary_.string(), "--listen", "127.0.0.1", "--port", std::to_string(port_), "--db",
                                 database_.string()},
        database_.parent_path(), log_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (countListening(log_) > before) return;
      // A server that exits, for example because the port is still held, ends this attempt; the
      // next one starts after 100 ms.
      if (process_->wait(std::chrono::milliseconds(20))) break;  // exited: try again
    }
    process_.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("casesync-appserver did not start on port " + std::to_string(port_) + " (see " +
                           log_.string() + ")");
}

// A no-op when nothing runs. A process that ignores sig for 20 s gets SIGKILL, then is waited for
// again before being released.
void AppServer::stop(int sig) {
  if (!process_) return;
  process_->signal(sig);
  if (!process_->wait(std::chrono::seconds(20))) process_->signal(SIGKILL);
  process_->wait(std::chrono::seconds(20));
  process_.reset();
}

}  // namespace casesync::soak
