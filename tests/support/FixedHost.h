// FixedHost: the host services of a test, benchmark or tool — a fixed unit
// in the shared record and, when given, one server connection string that
// every server key resolves to (without one, the connections are installed
// directly and nothing is resolved). One thread.
#pragma once

#include <string>

#include "db/ConfiguredConnection.h"
#include "host/HostServices.h"

namespace casesync::testsupport {

class FixedHost : public host::HostServices {
 public:
  explicit FixedHost(std::string unitCode, std::string server = {}) : server_(std::move(server)) {
    share_.unitCode = std::move(unitCode);
  }
  void GetSvrParam(db::ConfiguredConnection& c, std::string_view) override {
    if (!server_.empty()) c.setConnectionString(server_);
  }
  const host::ShareData& GetShareData() const override { return share_; }
  text::LocalDateTime FormatStrToDate(std::string_view) const override { return {}; }
  text::LocalDateTime FormatStrToTime(std::string_view) const override { return {}; }

 private:
  std::string server_;
  host::ShareData share_;
};

}  // namespace casesync::testsupport
