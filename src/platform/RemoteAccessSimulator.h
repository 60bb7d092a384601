// RemoteAccessSimulator: the remote-access service of this system on Linux.
// It never touches the network: the phone book file (RemoteAccessPhoneBook)
// says which entries exist and how each number answers, and the simulator
// plays the dial out — progress states, then connected, busy or an error —
// from a thread of its own, as the real service reports progress.
//
// It keeps the computer's list of active connections: a dial adds one (also
// a dial that then fails, until it is hung up), a hang-up removes it, and the
// book's [Connection …] sections stand for connections other programs held
// when the simulator started. The book is read afresh on every call; new
// entries are appended to it. The dial-up password is used for nothing and
// kept nowhere.
//
// Owns its notification threads; the destructor stops and joins them, so
// every component that dialled must be gone by then (a notifier blocked on
// a live component would hold the join). Calls from the user-interface
// thread; the list is locked against the notification threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/RemoteAccess.h"
#include "platform/RemoteAccessPhoneBook.h"

namespace casesync::config {
class ConfigFile;
}

namespace casesync::platform {

class RemoteAccessSimulator final : public RemoteAccessService {
 public:
  explicit RemoteAccessSimulator(std::filesystem::path phoneBookFile);
  ~RemoteAccessSimulator() override;
  RemoteAccessSimulator(const RemoteAccessSimulator&) = delete;
  RemoteAccessSimulator& operator=(const RemoteAccessSimulator&) = delete;

  // The simulator of the phone book the configuration names ([Platform]
  // PhoneBookFile, relative to the host program's folder).
  static std::unique_ptr<RemoteAccessSimulator> configured(const config::ConfigFile& configFile);

  const std::filesystem::path& phoneBookFile() const { return file_; }
  // The numbers dialled so far, in order (refused dials included).
  std::vector<std::string> dialledNumbers() const;

  int enumEntries(std::size_t capacity, std::vector<std::string>& names) override;
  int getEntryDialParams(DialParams& params) override;
  int dial(const DialParams& params, RasNotifier notifier, RasHandle& handle) override;
  int hangUp(RasHandle handle) override;
  int enumConnections(std::size_t capacity, std::vector<RasConnection>& connections) override;
  int getConnectStatus(RasHandle handle, RasConnectionStatus& status) override;
  std::string errorString(int code) override;
  int createEntry(const std::string& name) override;

 private:
  struct Line {
    RasConnection connection;
    RasConnectionStatus status;
  };
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  RasHandle addLine(const std::string& entryName, const std::string& device, int state);
  Line* findLine(RasHandle handle);  // caller holds mutex_
  void play(RasHandle handle, std::vector<RasNotification> script, std::chrono::milliseconds step,
            const RasNotifier& notifier);
  void reapFinishedWorkers();

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a hang-up or the destructor ends a pause early
  std::vector<Line> lines_;
  std::vector<std::string> dialled_;
  RasHandle nextHandle_ = 0x1000;
  bool stopping_ = false;
  std::vector<Worker> workers_;  // only the user-interface thread touches this list
};

}  // namespace casesync::platform
