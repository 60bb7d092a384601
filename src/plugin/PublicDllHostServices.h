// PublicDllHostServices: the host services as the host's shared-services
// library (libpublicdll.so, C interface) gives them to the plug-in.
//
// The shared record is read once, when the object is made, and copied: the
// window takes its unit code at creation and keeps it for its lifetime, so a
// host changing the record during a call does not change the running unit.
// Errors the C interface reports as results become the exceptions
// HostServices promises. User-interface thread only.
#pragma once

#include <filesystem>
#include <string_view>

#include "host/HostServices.h"

namespace casesync::plugin {

class PublicDllHostServices final : public host::HostServices {
 public:
  PublicDllHostServices();

  void GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) override;
  const host::ShareData& GetShareData() const override { return shareData_; }
  text::LocalDateTime FormatStrToDate(std::string_view text) const override;
  text::LocalDateTime FormatStrToTime(std::string_view text) const override;

  // The host program's folder, where INI/KVINI.ini and txt/ are.
  static std::filesystem::path hostDir();

 private:
  host::ShareData shareData_;
};

}  // namespace casesync::plugin
