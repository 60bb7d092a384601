/*
 * Starts one program in a forked child with its output appended to a file, and lets the soak
 * signal it, poll it or wait for it. wait reaps the child once and caches the decoded status, and
 * both signal and the destructor check that cache so a reaped pid is never signalled.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace casesync::soak {

int exitCodeOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // Killed by a signal gives 128 plus its number, as a shell shows it: SIGKILL (9) gives 137.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                           const std::filesystem::path& output) {
  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are allowed in the child.
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (auto& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  const std::string dir = cwd.string(), out = output.string();

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // When the output file cannot be opened the child keeps the parent's output.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
      ::close(fd);
    }
    // Reading standard input gives end of file at once, never the soak's terminal.
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    // 126 for a folder it cannot enter and 127 when execv returns, the shell's codes for these
    // failures.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
}

ChildProcess::~ChildProcess() {
  // Only a child that was started and not yet reaped is killed, and waitpid collects it so no
  // zombie remains.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
  }
}

// Polls with a zero limit, so a finished child is reaped and its status kept.
bool ChildProcess::running() { return !wait(std::chrono::milliseconds(0)); }

void ChildProcess::signal(int sig) {
  if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
  // After the first reap the status is cached and the pid is never waited on again.
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int st = 0;
    const pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = exitCodeOf(st);
      return status_;
    }
    // A waitpid error is recorded as status -1, so the child counts as finished.
    if (r < 0) {
      status_ = -1;
      return status_;
    }
    // A zero limit makes one check only.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace casesync::soak
