// AppServer: the casesync-appserver in front of the county database, kept on
// one port for the whole soak so that the host's configuration stays valid
// when the soak stops it and starts it again.
//
// Owns the server process. One thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ChildProcess.h"

namespace casesync::soak {

class AppServer {
 public:
  AppServer(std::filesystem::path binary, std::filesystem::path database, std::filesystem::path log);

  // Starts the server and waits until it listens; throws when it does not.
  void start();
  // Stops it with `sig` (SIGTERM as an operator does, SIGKILL as a crash) and reaps it.
  void stop(int sig);
  int port() const { return port_; }
  bool running() const { return process_ != nullptr; }

 private:
  std::filesystem::path binary_, database_, log_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace casesync::soak
