/*
 * Implements RemoteAccessService from the phone-book file, keeping only active lines and dialled
 * numbers in memory. Every call that needs the book loads it afresh, so edits to the file apply
 * from the next call. dial finds the entry and the number's answer, opens a line at OpenPort and
 * turns the answer into a script of notifications. Without a notifier the final state is applied
 * at once; with one, a worker thread plays the script one step at a time. mutex_ guards lines_,
 * dialled_ and stopping_, and wake_ lets hangUp and the destructor cut a playing script short.
 */
#include "platform/RemoteAccessSimulator.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "config/ConfigFile.h"
#include "text/AsciiCase.h"

namespace casesync::platform {

namespace {

// Device names are this prefix plus the device type, for example "Simulated modem".
constexpr const char* kDeviceNamePrefix = "Simulated ";

// The simulator's own texts for the codes a dial-up line meets; the book's
// [Errors] section may replace them. The busy text is the one the dial-up
// window recognises a busy line by.
const std::map<int, std::string_view>& builtInErrorTexts() {
  static const std::map<int, std::string_view> texts{
      {raserror::InvalidHandle, "连接句柄无效。"},
      {raserror::InvalidName, "电话簿项的名称无效。"},
      {raserror::AlreadyExists, "电话簿中已有同名的项。"},
      {raserror::BufferTooSmall, "缓冲区太小。"},
      {raserror::CannotFindPhonebookEntry, "电话簿中找不到此项。"},
      {raserror::PortNotAvailable, "调制解调器已被占用或没有配置。"},
      {raserror::LineBusy, "线路忙。"},
      {raserror::NoAnswer, "对方没有应答。"},
      {raserror::NoCarrier, "没有检测到载波。"},
      {raserror::NoDialtone, "没有拨号音。"},
      {raserror::AuthenticationFailure, "用户名或密码不对,访问被拒绝。"},
  };
  return texts;
}

// The script always ends with one extra notification, so it is never empty and dial may use
// script.back(); a busy answer with default states gives states 0, 1 and 2 with error 0, then
// state 2 carrying LineBusy.
std::vector<RasNotification> scriptOf(const NumberAnswer& answer) {
  std::vector<RasNotification> script;
  for (int state : answer.states) script.push_back({kRasDialEventMessage, state, 0});
  if (answer.result == NumberAnswer::Result::Connect) {
    script.push_back({kRasDialEventMessage, rasstate::Connected, 0});
  } else {
    // The service reports an error in the state the dial had reached.
    const int state = answer.states.empty() ? rasstate::OpenPort : answer.states.back();
    script.push_back({kRasDialEventMessage, state, answer.error});
  }
  return script;
}

// A name becomes a section line of the book; it must stay one.
bool isUsableEntryName(const std::string& name) {
  // Brackets and control characters, line breaks included, would end or split the section line
  // that appendPhoneBookEntry writes.
  if (name.empty() || name.size() > 256) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == ']' || c == '[' || static_cast<unsigned char>(c) < 0x20;
  });
}

}  // namespace

RemoteAccessSimulator::RemoteAccessSimulator(std::filesystem::path phoneBookFile) : file_(std::move(phoneBookFile)) {
  // Connections listed in the book become lines that are already Connected, so enumConnections
  // reports them ahead of any dialled line.
  for (const PhoneBookEntry& held : PhoneBook::load(file_).connections)
    addLine(held.name, held.device, rasstate::Connected);
}

RemoteAccessSimulator::~RemoteAccessSimulator() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set under the lock so that a worker woken in play sees it; each worker is then
    // joined, which lets no thread outlive this object.
    stopping_ = true;
  }
  wake_.notify_all();
  for (Worker& worker : workers_)
    if (worker.thread.joinable()) worker.thread.join();
}

std::unique_ptr<RemoteAccessSimulator> RemoteAccessSimulator::configured(const config::ConfigFile& configFile) {
  std::filesystem::path file;
  try {
    file = configFile.ReadConfigString(config::setting::PhoneBookFile);
  } catch (const std::exception&) {
    // The link reports an unreadable configuration itself; without the
    // setting the default book is used.
    file = std::string(config::setting::PhoneBookFile.defaultValue);
  }
  // An empty path stays empty: load then gives an empty book, and createEntry refuses to add
  // entries.
  if (!file.empty() && file.is_relative()) file = configFile.hostDir() / file;
  return std::make_unique<RemoteAccessSimulator>(std::move(file));
}

std::vector<std::string> RemoteAccessSimulator::dialledNumbers() const {
  std::lock_guard lock(mutex_);
  return dialled_;
}

int RemoteAccessSimulator::enumEntries(std::size_t capacity, std::vector<std::string>& names) {
  names.clear();
  const PhoneBook book = PhoneBook::load(file_);
  if (book.entries.size() > capacity) return raserror::BufferTooSmall;
  for (const PhoneBookEntry& entry : book.entries) names.push_back(entry.name);
  return raserror::Success;
}

int RemoteAccessSimulator::getEntryDialParams(DialParams& params) {
  return PhoneBook::load(file_).findEntry(params.entryName) ? raserror::Success
                                                            : raserror::CannotFindPhonebookEntry;
}

int RemoteAccessSimulator::dial(const DialParams& params, RasNotifier notifier, RasHandle& handle) {
  // Cleared first so that every early return reports no handle.
  handle = 0;
  const PhoneBook book = PhoneBook::load(file_);
  const PhoneBookEntry* entry = book.findEntry(params.entryName);
  if (!entry) return raserror::CannotFindPhonebookEntry;
  const NumberAnswer answer = book.answerFor(params.phoneNumber);
  {
    std::lock_guard lock(mutex_);
    // Every number dialled through an existing entry is recorded, refused ones included;
    // dialledNumbers returns a copy taken under the lock.
    dialled_.push_back(params.phoneNumber);
  }
  // A refused number opens no line, so handle stays 0.
  if (answer.result == NumberAnswer::Result::Refused) return answer.error;

  handle = addLine(entry->name, entry->device, rasstate::OpenPort);
  std::vector<RasNotification> script = scriptOf(answer);

  // For a dial without a notifier, the line jumps straight to the script's last state, and that
  // state's error is the result (0 for Connect). The line stays listed on failure until it is hung
  // up.
  if (!notifier) {
    std::lock_guard lock(mutex_);
    if (Line* line = findLine(handle)) {
      line->status.state = script.back().state;
      line->status.error = script.back().error;
    }
    return script.back().error;
  }

  // Joining finished threads here keeps workers_ from growing with every asynchronous dial; a
  // thread sets its own done flag after play returns, so that join does not wait long.
  reapFinishedWorkers();
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The script, step and notifier move into the thread; it uses this object, which the destructor
  // keeps alive by joining every worker.
  std::thread thread([this, handle, script = std::move(script), step = book.step, notifier = std::move(notifier), done] {
    play(handle, script, step, notifier);
    done->store(true);
  });
  workers_.push_back({std::move(thread), std::move(done)});
  // Success only means that the dial started; its outcome arrives through the notifier.
  return raserror::Success;
}

void RemoteAccessSimulator::play(RasHandle handle, std::vector<RasNotification> script,
                                 std::chrono::milliseconds step, const RasNotifier& notifier) {
  for (const RasNotification& notification : script) {
    {
      std::unique_lock lock(mutex_);
      // A hang-up or the end of the simulator stops the dial between states.
      const bool stop = wake_.wait_for(lock, step, [&] { return stopping_ || findLine(handle) == nullptr; });
      if (stop) return;
      Line* line = findLine(handle);
      line->status.state = notification.state;
      line->status.error = notification.error;
    }
    // The notifier runs outside the lock, so it may block or call getConnectStatus without
    // deadlocking.
    notifier(notification);
  }
}

int RemoteAccessSimulator::hangUp(RasHandle handle) {
  {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(lines_.begin(), lines_.end(),
                                    [&](const Line& line) { return line.connection.handle == handle; });
    if (found == lines_.end()) return raserror::InvalidHandle;
    // Removing the line is what a playing script detects in its wait; the notification after
    // unlocking wakes that script at once.
    lines_.erase(found);
  }
  wake_.notify_all();
  return raserror::Success;
}

int RemoteAccessSimulator::enumConnections(std::size_t capacity, std::vector<RasConnection>& connections) {
  connections.clear();
  std::lock_guard lock(mutex_);
  // Held lines come first and dialled ones follow in dial order, since lines are only ever
  // appended.
  if (lines_.size() > capacity) return raserror::BufferTooSmall;
  for (const Line& line : lines_) connections.push_back(line.connection);
  return raserror::Success;
}

int RemoteAccessSimulator::getConnectStatus(RasHandle handle, RasConnectionStatus& status) {
  std::lock_guard lock(mutex_);
  const Line* line = findLine(handle);
  if (!line) return raserror::InvalidHandle;
  status = line->status;
  return raserror::Success;
}

std::string RemoteAccessSimulator::errorString(int code) {
  // The book's [Errors] text wins, then the built-in text, then a generic text that carries the
  // code number.
  const PhoneBook book = PhoneBook::load(file_);
  if (const auto own = book.errorTexts.find(code); own != book.errorTexts.end()) return own->second;
  if (const auto builtIn = builtInErrorTexts().find(code); builtIn != builtInErrorTexts().end())
    return std::string(builtIn->second);
  return "远程访问错误 " + std::to_string(code) + "。";
}

int RemoteAccessSimulator::createEntry(const std::string& name) {
  if (!isUsableEntryName(name)) return raserror::InvalidName;
  if (PhoneBook::load(file_).findEntry(name)) return raserror::AlreadyExists;
  // Having no book file and a failed write both return CannotFindPhonebookEntry.
  if (file_.empty() || !appendPhoneBookEntry(file_, name)) return raserror::CannotFindPhonebookEntry;
  return raserror::Success;
}

RasHandle RemoteAccessSimulator::addLine(const std::string& entryName, const std::string& device, int state) {
  std::lock_guard lock(mutex_);
  // Handles only grow, so a handle that was hung up is never reused for a later line.
  const RasHandle handle = nextHandle_++;
  Line line;
  line.connection = {handle, entryName, device, kDeviceNamePrefix + device};
  line.status = {state, 0, device, kDeviceNamePrefix + device};
  lines_.push_back(std::move(line));
  return handle;
}

RemoteAccessSimulator::Line* RemoteAccessSimulator::findLine(RasHandle handle) {
  for (Line& line : lines_)
    if (line.connection.handle == handle) return &line;
  return nullptr;
}

void RemoteAccessSimulator::reapFinishedWorkers() {
  // Only threads whose play has returned are joined and dropped; threads still running wait for a
  // later dial or for the destructor.
  std::erase_if(workers_, [](Worker& worker) {
    if (!worker.done->load()) return false;
    worker.thread.join();
    return true;
  });
}

}  // namespace casesync::platform
