// RemoteAccessService: the computer's remote-access (dial-up) service as the
// dial-up component uses it — phone-book entries, dialling with progress
// notifications, the list of active connections, hang-up, status, error
// texts and new entries. Results are the service's numeric codes (0 = done),
// never exceptions, so the component can pass them on the way callers expect.
//
// Linux has no such service with a phone book; RemoteAccessSimulator
// implements it from a small file and never touches the network.
//
// Threads: every call comes from the user-interface thread. An asynchronous
// dial calls its notifier on a thread of the service's own, one notification
// at a time and in order; the notifier may block (the component holds the
// thread while the previous notification waits to be handled). The service
// must outlive every component that dialled through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace casesync::platform {

// A connection's handle; 0 names no connection.
using RasHandle = std::uint64_t;

// Result codes of the service (the values of the platform it stands in for).
namespace raserror {
inline constexpr int Success = 0;
inline constexpr int InvalidHandle = 6;
inline constexpr int InvalidName = 123;
inline constexpr int AlreadyExists = 183;
inline constexpr int BufferTooSmall = 603;
inline constexpr int CannotFindPhonebookEntry = 623;
inline constexpr int PortNotAvailable = 633;
inline constexpr int LineBusy = 676;
inline constexpr int NoAnswer = 678;
inline constexpr int NoCarrier = 679;
inline constexpr int NoDialtone = 680;
inline constexpr int AuthenticationFailure = 691;
}  // namespace raserror

// Connection states a dial passes through.
namespace rasstate {
inline constexpr int OpenPort = 0;
inline constexpr int PortOpened = 1;
inline constexpr int ConnectDevice = 2;
inline constexpr int DeviceConnected = 3;
inline constexpr int AllDevicesConnected = 4;
inline constexpr int Authenticate = 5;
inline constexpr int Authenticated = 14;
inline constexpr int Connected = 0x2000;
inline constexpr int Disconnected = 0x2001;
}  // namespace rasstate

// The message number a progress notification carries.
inline constexpr unsigned kRasDialEventMessage = 0xCCCD;

// What a dial uses. The password is wiped when the record is destroyed, so
// it does not linger in freed memory.
struct DialParams {
  std::string entryName;
  std::string phoneNumber;
  std::string userName;
  std::string password;

  DialParams() = default;
  DialParams(const DialParams&) = default;
  DialParams& operator=(const DialParams&) = default;
  ~DialParams();
};

// Overwrites the text's bytes in a way the compiler does not remove.
void wipeSecret(std::string& secret) noexcept;

struct RasNotification {
  unsigned message = kRasDialEventMessage;
  int state = 0;
  int error = 0;  // 0, or the code that ended the dial
};
using RasNotifier = std::function<void(const RasNotification&)>;

struct RasConnection {
  RasHandle handle = 0;
  std::string entryName;
  std::string deviceType;
  std::string deviceName;
};

struct RasConnectionStatus {
  int state = 0;
  int error = 0;
  std::string deviceType;
  std::string deviceName;
};

class RemoteAccessService {
 public:
  virtual ~RemoteAccessService() = default;

  // Names of the phone-book entries, in the book's order. More than
  // `capacity` entries: BufferTooSmall and no names.
  virtual int enumEntries(std::size_t capacity, std::vector<std::string>& names) = 0;

  // Checks that the entry exists (the name is matched without regard to
  // ASCII case) and completes `params` with what the book stores for it.
  virtual int getEntryDialParams(DialParams& params) = 0;

  // Dials. Without a notifier the call returns when the dial has ended;
  // with one it returns at once and the notifier reports each state, the
  // last one being Connected or carrying the error that ended the dial.
  // `handle` is set whenever a connection came to exist, also when the dial
  // then failed; such a connection stays listed until it is hung up.
  virtual int dial(const DialParams& params, RasNotifier notifier, RasHandle& handle) = 0;

  // Ends the connection (a dial still in progress stops notifying).
  virtual int hangUp(RasHandle handle) = 0;

  // The active connections, oldest first. More than `capacity`:
  // BufferTooSmall and none.
  virtual int enumConnections(std::size_t capacity, std::vector<RasConnection>& connections) = 0;
  virtual int getConnectStatus(RasHandle handle, RasConnectionStatus& status) = 0;

  // The service's text for a result code, in the platform's language.
  virtual std::string errorString(int code) = 0;

  // Adds a phone-book entry of this name (what the new-entry dialog made).
  virtual int createEntry(const std::string& name) = 0;
};

}  // namespace casesync::platform
