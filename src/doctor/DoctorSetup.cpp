#include "doctor/DoctorSetup.h"

#include "db/ConnectionString.h"
#include "doctor/CheckReport.h"

namespace casesync::doctor {

std::unique_ptr<db::Connection> openForReading(std::string_view connectionString, std::chrono::seconds timeout) {
  return db::openConnection(connectionString, timeout, db::Access::ReadOnly);
}

std::string shownConnection(std::string_view connectionString) {
  try {
    return db::ConnectionString::parse(connectionString).redacted();
  } catch (const std::exception&) {
    // A string that does not parse is still masked word by word.
    return maskSecrets(connectionString);
  }
}

}  // namespace casesync::doctor
