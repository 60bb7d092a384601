// LinkProxy: a slow link for the benchmarks — a TCP proxy on 127.0.0.1 that
// forwards to a port on 127.0.0.1, holds every chunk for a one-way delay and
// lets each direction through at a capped bit rate, and counts what passes:
// bytes each way and the exchanges (a request after an answer, or the first
// request of a connection, is one round trip).
//
// Runs in a child process of its own (fork), so its work shows in neither
// side's processor time; the counters live in a shared anonymous mapping the
// parent reads and resets between phases. Loopback only, and bounded: the
// child ends when the parent ends (PR_SET_PDEATHSIG), when the object goes
// (SIGTERM) and in any case after `lifetime`. Zero delay and zero rate mean
// none: the proxy then only counts. One thread; not copyable.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace casesync::bench {

class LinkProxy {
 public:
  struct Options {
    int targetPort = 0;                       // on 127.0.0.1
    std::chrono::microseconds delay{0};       // one way, each direction
    double bitsPerSecond = 0;                 // each direction; 0: no cap
    std::chrono::seconds lifetime{3600};      // the child ends after this at the latest
  };
  struct Counters {
    std::atomic<std::uint64_t> bytesUp{0}, bytesDown{0}, exchanges{0}, connections{0};
  };

  explicit LinkProxy(const Options& options) {
    void* shared = ::mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) throw std::runtime_error("mmap failed");
    counters_ = new (shared) Counters();

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("the link proxy cannot listen on 127.0.0.1");
    port_ = ntohs(a.sin_port);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::alarm(static_cast<unsigned>(options.lifetime.count()));
      Loop(options, *counters_, listener).run();
      ::_exit(0);
    }
    ::close(listener);
  }
  ~LinkProxy() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    counters_->~Counters();
    ::munmap(counters_, sizeof(Counters));
  }
  LinkProxy(const LinkProxy&) = delete;
  LinkProxy& operator=(const LinkProxy&) = delete;

  int port() const { return port_; }
  Counters& counters() { return *counters_; }
  void resetCounters() {
    counters_->bytesUp = 0;
    counters_->bytesDown = 0;
    counters_->exchanges = 0;
    counters_->connections = 0;
  }

 private:
  using Clock = std::chrono::steady_clock;

  static sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  // One direction of one connection: chunks read and not yet delivered.
  struct Pipe {
    struct Chunk {
      Clock::time_point due;
      std::vector<char> bytes;
      std::size_t sent = 0;
    };
    std::deque<Chunk> queue;
    Clock::time_point wireFree{};  // when the capped link finishes sending what it holds
    bool readClosed = false;
  };

  struct Pair {
    int client = -1, server = -1;
    Pipe up, down;         // up: client to server
    bool lastWasUp = false;
    bool any = false;
    bool done = false;
  };

  class Loop {
   public:
    Loop(const Options& o, Counters& c, int listener) : o_(o), c_(c), listener_(listener) {}

    void run() {
      for (;;) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        for (auto& p : pairs_) {
          fds.push_back({p->client, static_cast<short>((p->up.readClosed ? 0 : POLLIN) | (ready(p->down) ? POLLOUT : 0)), 0});
          fds.push_back({p->server, static_cast<short>((p->down.readClosed ? 0 : POLLIN) | (ready(p->up) ? POLLOUT : 0)), 0});
        }
        if (::poll(fds.data(), fds.size(), timeoutMs()) < 0) continue;
        if (fds[0].revents & POLLIN) accept();
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
          Pair& p = *pairs_[i];
          const short cr = fds[1 + 2 * i].revents, sr = fds[2 + 2 * i].revents;
          if (cr & (POLLIN | POLLHUP | POLLERR)) read(p, p.client, p.up, true);
          if (sr & (POLLIN | POLLHUP | POLLERR)) read(p, p.server, p.down, false);
          write(p, p.server, p.up);
          write(p, p.client, p.down);
          // A side closed and everything it sent delivered: the connection is over.
          if ((p.up.readClosed && p.up.queue.empty()) || (p.down.readClosed && p.down.queue.empty())) p.done = true;
        }
        std::erase_if(pairs_, [](const std::unique_ptr<Pair>& p) {
          if (!p->done) return false;
          ::close(p->client);
          ::close(p->server);
          return true;
        });
      }
    }

   private:
    static bool ready(const Pipe& pipe) { return !pipe.queue.empty() && pipe.queue.front().due <= Clock::now(); }

    int timeoutMs() const {
      auto next = Clock::time_point::max();
      for (const auto& p : pairs_)
        for (const Pipe* pipe : {&p->up, &p->down})
          if (!pipe->queue.empty()) next = std::min(next, pipe->queue.front().due);
      if (next == Clock::time_point::max()) return 1000;
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
      return static_cast<int>(std::clamp<long long>(ms, 0, 1000));
    }

    void accept() {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (client < 0) return;
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a = loopback(o_.targetPort);
      if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(client);
        if (server >= 0) ::close(server);
        return;
      }
      ::fcntl(server, F_SETFL, ::fcntl(server, F_GETFL) | O_NONBLOCK);
      const int one = 1;
      ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto p = std::make_unique<Pair>();
      p->client = client;
      p->server = server;
      pairs_.push_back(std::move(p));
      ++c_.connections;
    }

    // Small chunks, so the capped rate lets a long answer through steadily.
    static constexpr std::size_t kChunk = 1460;

    void read(Pair& p, int fd, Pipe& pipe, bool up) {
      char buf[64 * 1024];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) pipe.readClosed = true;
        return;
      }
      if (up && (!p.any || !p.lastWasUp)) ++c_.exchanges;
      p.any = true;
      p.lastWasUp = up;
      (up ? c_.bytesUp : c_.bytesDown) += static_cast<std::uint64_t>(n);
      const auto now = Clock::now();
      for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(kChunk)) {
        const auto size = std::min<std::size_t>(kChunk, static_cast<std::size_t>(n - at));
        // The chunk leaves once the link has sent what it holds, takes its
        // size over the rate to send, and arrives one delay later.
        auto start = std::max(now, pipe.wireFree);
        if (o_.bitsPerSecond > 0)
          start += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(size * 8.0 / o_.bitsPerSecond));
        pipe.wireFree = start;
        pipe.queue.push_back({start + o_.delay, std::vector<char>(buf + at, buf + at + static_cast<ssize_t>(size))});
      }
    }

    static void write(Pair& p, int fd, Pipe& pipe) {
      while (ready(pipe)) {
        auto& chunk = pipe.queue.front();
        const ssize_t n = ::send(fd, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
        if (n < 0) {
          if (errno != EAGAIN && errno != EINTR) p.done = true;
          return;
        }
        chunk.sent += static_cast<std::size_t>(n);
        if (chunk.sent < chunk.bytes.size()) return;
        pipe.queue.pop_front();
      }
    }

    const Options& o_;
    Counters& c_;
    int listener_;
    std::vector<std::unique_ptr<Pair>> pairs_;
  };

  Counters* counters_ = nullptr;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace casesync::bench
