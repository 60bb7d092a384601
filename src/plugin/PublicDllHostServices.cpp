/*
 * Adapts the host's C shared-services functions to HostServices. The constructor copies the shared
 * record once. GetSvrParam collects the server settings through two C callbacks into a local
 * ServerAnswer, then checks it. The date and time parsers turn the host's serial numbers into
 * LocalDateTime and treat NaN as unreadable text. Each failure becomes an exception.
 */
#include "plugin/PublicDllHostServices.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "casesync/publicdll.h"
#include "text/Calendar.h"

namespace casesync::plugin {

namespace {

// What GetSvrParam hands back through its callbacks. The callbacks are
// called from C and must not throw; a failed copy leaves `failed` set.
struct ServerAnswer {
  std::string connectionString;
  std::string error;
  bool set = false;
  bool failed = false;
};

void setConnectionString(void* object, const char* text) {
  auto* answer = static_cast<ServerAnswer*>(object);
  try {
    // A null text is stored as empty; set records that the host answered, so an empty connection
    // string still counts as an answer.
    answer->connectionString = text ? text : "";
    answer->set = true;
  } catch (...) {
    // Nothing may unwind through the C caller, so a failed copy, such as std::bad_alloc, is only
    // flagged and GetSvrParam throws after the call returns.
    answer->failed = true;
  }
}

void setError(void* object, const char* message) {
  auto* answer = static_cast<ServerAnswer*>(object);
  try {
    answer->error = message ? message : "";
  } catch (...) {
    answer->failed = true;
  }
}

text::LocalDateTime fromSerial(double serial, std::string_view text, const char* what) {
  if (std::isnan(serial))
    throw std::invalid_argument(std::string("unreadable ") + what + " text \"" + std::string(text) + "\"");
  return text::fromDateTimeSerial(serial);
}

}  // namespace

PublicDllHostServices::PublicDllHostServices() {
  const CsShareData* record = ::GetShareData();
  if (record) {
    // A null record leaves the default ShareData, and a null unit code becomes an empty string.
    shareData_.unitCode = record->unitCode ? record->unitCode : "";
    shareData_.rights = record->rights;
  }
}

void PublicDllHostServices::GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) {
  ServerAnswer answer;
  const CsServerConnection target{&answer, &setConnectionString, &setError};
  const std::string kindText(kind);
  // It succeeds only when the host returns 1, called setConnectionString and no copy failed; the
  // host's own message is preferred over the generic one naming the kind.
  if (::GetSvrParam(&target, kindText.c_str()) != 1 || !answer.set || answer.failed)
    throw std::runtime_error(answer.error.empty() ? "no connection settings for server kind \"" + kindText + "\""
                                                  : answer.error);
  connection.setConnectionString(std::move(answer.connectionString));
}

text::LocalDateTime PublicDllHostServices::FormatStrToDate(std::string_view text) const {
  return fromSerial(::FormatStrToDate(std::string(text).c_str()), text, "date");
}

text::LocalDateTime PublicDllHostServices::FormatStrToTime(std::string_view text) const {
  return fromSerial(::FormatStrToTime(std::string(text).c_str()), text, "time");
}

std::filesystem::path PublicDllHostServices::hostDir() {
  const char* folder = ::GetHostDir();
  // A null folder from the host falls back to the process's current working directory.
  return folder ? std::filesystem::path(folder) : std::filesystem::current_path();
}

}  // namespace casesync::plugin
