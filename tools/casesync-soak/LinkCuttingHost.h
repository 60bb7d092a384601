// LinkCuttingHost: the host services of a run whose line to one server
// drops. It resolves every server kind as the wrapped host does; the first
// connection of the chosen kind is opened here and wrapped so that its nth
// statement finds the connection lost, and every later operation on it fails
// as on a dead line (SQLSTATE 08S01).
//
// Borrows the wrapped host and the counter of faults that fired, which is
// raised when the wrapped connection is released. One thread.
#pragma once

#include <string>

#include "entry/HostServices.h"

namespace casesync::soak {

class LinkCuttingHost final : public HostServices {
 public:
  LinkCuttingHost(HostServices& inner, std::string kind, int nth, int& fired)
      : inner_(inner), kind_(std::move(kind)), nth_(nth), fired_(fired) {}

  void GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) override;
  const ShareData& GetShareData() const override { return inner_.GetShareData(); }
  text::LocalDateTime FormatStrToDate(std::string_view t) const override { return inner_.FormatStrToDate(t); }
  text::LocalDateTime FormatStrToTime(std::string_view t) const override { return inner_.FormatStrToTime(t); }

 private:
  HostServices& inner_;
  std::string kind_;
  int nth_;
  int& fired_;
  bool armed_ = false;
};

}  // namespace casesync::soak
