// The host's shared services for the plug-in, built on the configuration-file
// host services. The host's record and folder are process-wide here because
// the C interface has no other place for them: GetShareData takes no
// argument, and the plug-in keeps the record's address for a window's life.
#include "casesync/publicdll.h"

#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "host/ConfigHostServices.h"
#include "text/Calendar.h"

namespace {

using casesync::host::ConfigHostServices;
using casesync::host::ShareData;

constexpr double kUnreadable = std::numeric_limits<double>::quiet_NaN();

std::filesystem::path executableFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path(error) : exe.parent_path();
}

// The host's record and folder. `record` points into `unitCode`, so both
// change together and the record never names freed text.
class HostState {
 public:
  HostState() : hostDir_(executableFolder().string()) { record_.unitCode = unitCode_.c_str(); }

  const CsShareData& record() const { return record_; }
  const std::string& hostDir() const { return hostDir_; }

  void setShareData(std::string unitCode, std::uint8_t rights) {
    unitCode_ = std::move(unitCode);
    record_.unitCode = unitCode_.c_str();
    record_.rights = rights;
  }
  void setHostDir(std::string folder) { hostDir_ = std::move(folder); }

  // A fresh reader each time: the configuration file is read at every use.
  ConfigHostServices services() const {
    return ConfigHostServices(hostDir_, ShareData{unitCode_, record_.rights});
  }

 private:
  std::string unitCode_;
  std::string hostDir_;
  CsShareData record_{};
};

HostState& state() {
  static HostState instance;
  return instance;
}

void reportError(const CsServerConnection* connection, const char* message) {
  if (connection->setError) connection->setError(connection->object, message);
}

}  // namespace

extern "C" {

int32_t GetSvrParam(const CsServerConnection* connection, const char* kind) {
  if (!connection || !connection->setConnectionString) return 0;
  if (!kind) {
    reportError(connection, "GetSvrParam: no server kind given");
    return 0;
  }
  try {
    const std::string connectionString = state().services().connectionStringFor(kind);
    connection->setConnectionString(connection->object, connectionString.c_str());
    return 1;
  } catch (const std::exception& e) {
    reportError(connection, e.what());
  } catch (...) {
    reportError(connection, "GetSvrParam: unknown error");
  }
  return 0;
}

const CsShareData* GetShareData(void) { return &state().record(); }

double FormatStrToDate(const char* text) {
  if (!text) return kUnreadable;
  try {
    return casesync::text::toDateTimeSerial(state().services().FormatStrToDate(text));
  } catch (...) {
    return kUnreadable;
  }
}

double FormatStrToTime(const char* text) {
  if (!text) return kUnreadable;
  try {
    return casesync::text::toDateTimeSerial(state().services().FormatStrToTime(text));
  } catch (...) {
    return kUnreadable;
  }
}

int32_t SetShareData(const char* unitCode, uint8_t rights) {
  if (!unitCode) return 0;
  try {
    state().setShareData(unitCode, rights);
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t SetHostDir(const char* folder) {
  if (!folder || !*folder) return 0;
  try {
    state().setHostDir(folder);
    return 1;
  } catch (...) {
    return 0;
  }
}

const char* GetHostDir(void) { return state().hostDir().c_str(); }

}  // extern "C"
