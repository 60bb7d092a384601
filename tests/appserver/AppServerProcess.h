// AppServerProcess: a real casesync-appserver for a test or a benchmark,
// started on 127.0.0.1 with a free port and stopped (SIGTERM, then waited
// for) when the object goes, or earlier by stop(). Its log lines go to a
// file the test can read.
//
// Header-only so that benchmarks, which link only the test support library,
// can start the server too. Owns the child process; one thread.
#pragma once

#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace casesync::testsupport {

class AppServerProcess {
 public:
  struct Options {
    std::filesystem::path db;  // SQLite file, or a connection string
    std::string token;         // empty: none required
    std::string name;          // registered name; empty: the server's default
    std::filesystem::path log; // standard error of the server
    std::vector<std::string> extraArgs;  // more of the server's options
  };

  static std::filesystem::path binary() {
    return std::filesystem::path(CASESYNC_BINARY_DIR) / "tools" / "casesync-appserver" / "casesync-appserver";
  }

  // `extraArgs` go on the server's command line after the others.
  explicit AppServerProcess(const Options& options, const std::vector<std::string>& extraArgs = {}) {
    std::vector<std::string> args = {binary().string(), "--listen", "127.0.0.1", "--port", "0", "--db",
                                     options.db.string()};
    if (!options.token.empty()) args.insert(args.end(), {"--token", options.token});
    if (!options.name.empty()) args.insert(args.end(), {"--name", options.name});
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      // A test that dies must not leave its server behind.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::dup2(out[1], STDOUT_FILENO);
      if (!options.log.empty()) {
        if (std::FILE* f = std::fopen(options.log.c_str(), "a")) ::dup2(fileno(f), STDERR_FILENO);
      }
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    stdout_ = out[0];
    port_ = readPort();
  }

  ~AppServerProcess() { stop(); }
  AppServerProcess(const AppServerProcess&) = delete;
  AppServerProcess& operator=(const AppServerProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }

  // Peak resident memory of the server in kB (VmHWM), while it runs.
  long peakMemoryKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (status >> key) {
      if (key == "VmHWM:") {
        long kb = 0;
        status >> kb;
        return kb;
      }
      std::getline(status, key);
    }
    return -1;
  }

  // Stops the server as an operator would; returns its exit status.
  int stop() {
    if (pid_ <= 0) return exitStatus_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (stdout_ >= 0) ::close(stdout_);
    stdout_ = -1;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitStatus_;
  }

 private:
  // "casesync-appserver listening on 127.0.0.1:PORT"
  int readPort() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char c;
      if (::read(stdout_, &c, 1) != 1) break;
      if (c != '\n') {
        line += c;
        continue;
      }
      auto colon = line.rfind(':');
      if (line.find("listening on") != std::string::npos && colon != std::string::npos)
        return std::stoi(line.substr(colon + 1));
      line.clear();
    }
    stop();
    throw std::runtime_error("casesync-appserver did not start (" + binary().string() + ")");
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  int port_ = -1;
  int exitStatus_ = -1;
};

}  // namespace casesync::testsupport
