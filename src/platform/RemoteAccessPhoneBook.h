// RemoteAccessPhoneBook: the file that drives the remote-access simulator —
// the phone-book entries, how each number answers, the connections other
// programs hold when the simulator starts, and texts for result codes. A
// UTF-8 profile file; section names are matched without regard to case:
//
//   [Entry TARNWELL]            ; one section per entry, in the book's order
//   Device=modem                ; optional device type of its connections
//
//   [Number 5550001]            ; how one number answers
//   Result=busy                 ; connect | busy | error | refused
//   Error=691                   ; error, refused: the code that ends the dial
//   States=0,1,2,3,4,5,14       ; optional: the progress before the end
//
//   [Connection Office VPN]     ; up already when the simulator starts
//   Device=vpn
//
//   [Errors]
//   691=用户名或密码不对。        ; a text instead of the simulator's own
//
//   [Simulator]
//   StepMillis=150              ; pause before each progress notification
//
// A number the book does not list rings without an answer (NoAnswer). A
// missing file is an empty book. Plain values; pure functions apart from the
// file reads and the append. Any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace casesync::platform {

struct PhoneBookEntry {
  std::string name;
  std::string device;  // device type, "modem" unless the book says otherwise
};

struct NumberAnswer {
  enum class Result { Connect, Busy, Error, Refused };
  Result result = Result::Error;
  int error = 0;            // the code that ends a dial that does not connect
  std::vector<int> states;  // progress states before the end
};

struct PhoneBook {
  std::vector<PhoneBookEntry> entries;
  std::map<std::string, NumberAnswer> numbers;
  std::vector<PhoneBookEntry> connections;  // name and device of each
  std::map<int, std::string> errorTexts;
  std::chrono::milliseconds step{150};

  static PhoneBook load(const std::filesystem::path& file);

  // The entry of this name, matched without regard to ASCII case; null when none.
  const PhoneBookEntry* findEntry(const std::string& name) const;
  NumberAnswer answerFor(const std::string& number) const;
};

// Appends an entry section to the file (created with its folder when
// missing), leaving everything already in it as it was. False when the file
// cannot be written.
bool appendPhoneBookEntry(const std::filesystem::path& file, const std::string& name);

}  // namespace casesync::platform
