// DoctorSetup: what every check of `casesync doctor` is given — the host
// folder's configuration file, the unit and local database named on the
// command line, and the few services a check may ask of the computer — plus
// the two helpers all checks share for databases: opening one only to look,
// and naming one without its password.
//
// The setup borrows the identity and the clock; both must outlive it. One
// thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "config/ConfigFile.h"
#include "db/Connection.h"
#include "host/Dialogs.h"
#include "net/LocalIdentity.h"
#include "text/Clock.h"

namespace casesync::doctor {

struct DoctorSetup {
  config::ConfigFile configFile;
  std::string unit;             // the running unit's code; empty: the unit's own rows are not looked for
  std::string localConnection;  // the local database's connection string
  const net::LocalIdentity& identity;
  const text::Clock& clock;
  // How long a server may take to accept a connection or answer.
  std::chrono::seconds connectTimeout{15};
};

// Message boxes a reused check would show: the doctor reports in its own
// lines instead, so they are answered with their default and shown nowhere.
class UnshownDialogs final : public host::Dialogs {
 public:
  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override { return request.defaultAnswer; }
};

// Opens the database only to read it: a SQLite file read-only (a missing one
// is not created); other databases get only statements that read.
std::unique_ptr<db::Connection> openForReading(std::string_view connectionString, std::chrono::seconds timeout);

// The connection string as a message may show it: every password masked.
std::string shownConnection(std::string_view connectionString);

}  // namespace casesync::doctor
