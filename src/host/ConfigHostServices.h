// ConfigHostServices: the host services as a stand-alone host provides them —
// server kinds resolved from the configuration file, a shared data record the
// host fills in, and the parsers of the date and time texts this system
// stores. libpublicdll and `casesync run` use it; the window only sees
// HostServices.
//
// A server kind K is resolved from section [K] of "INI/KVINI.ini", read
// afresh at every call: key ConnectionString when present, otherwise a string
// composed from Provider, User ID, PassWord, Data Source, Initial Catalog and
// Port. A relative SQLite file is taken from the host program's folder, not
// from whatever folder the process happens to run in.
//
// Owns its copy of the shared record. User-interface thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/HostServices.h"
#include "config/ConnectionSettings.h"

namespace casesync::host {

// A kind without a ConnectionString key is composed as the connection test
// composes the [KvUp] string.
using config::composeConnectionString;
using config::ServerSettings;

class ConfigHostServices final : public HostServices {
 public:
  ConfigHostServices(std::filesystem::path hostDir, ShareData shareData);

  void GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) override;
  const ShareData& GetShareData() const override { return shareData_; }
  text::LocalDateTime FormatStrToDate(std::string_view text) const override;
  text::LocalDateTime FormatStrToTime(std::string_view text) const override;

  // The connection string GetSvrParam gives for `kind`; throws like it.
  std::string connectionStringFor(std::string_view kind) const;

 private:
  std::filesystem::path hostDir_;
  ShareData shareData_;
};

}  // namespace casesync::host
