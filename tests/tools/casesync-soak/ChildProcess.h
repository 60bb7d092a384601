// ChildProcess: one program started by the soak (`casesync run`, the
// application server), with its standard output and error going to a file.
// The soak kills it with a chosen signal at a moment of its choosing, or
// waits for it; the process dies with the soak (PR_SET_PDEATHSIG), so an
// interrupted soak leaves no server behind.
//
// Owns the process: the destructor kills (SIGKILL) and reaps a process that
// is still running. One thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace casesync::soak {

// Longer than any run of the soak's sizes takes; a run still going then is hung.
inline constexpr std::chrono::milliseconds kRunLimit = std::chrono::minutes(30);

class ChildProcess {
 public:
  // Starts `argv[0]` (a path) with `argv` in folder `cwd`; output to `output`, appended.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
               const std::filesystem::path& output);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  void signal(int sig);
  // Waits up to `limit`; the exit status (128 + signal when killed), or
  // nothing when it is still running at the limit.
  std::optional<int> wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Decodes a waitpid status the way a shell shows it.
int exitCodeOf(int waitStatus);

}  // namespace casesync::soak
