// FixedHost: the host services of a download test or benchmark — a fixed
// unit in the shared record, and no server settings to resolve (the
// connections are installed directly). One thread.
#pragma once

#include <string>

#include "entry/HostServices.h"

namespace casesync::downloadtest {

class FixedHost : public HostServices {
 public:
  explicit FixedHost(std::string unitCode) { share_.unitCode = std::move(unitCode); }
  void GetSvrParam(db::ConfiguredConnection&, std::string_view) override {}
  const ShareData& GetShareData() const override { return share_; }
  text::LocalDateTime FormatStrToDate(std::string_view) const override { return {}; }
  text::LocalDateTime FormatStrToTime(std::string_view) const override { return {}; }

 private:
  ShareData share_;
};

}  // namespace casesync::downloadtest
