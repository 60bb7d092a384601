// LinkCuttingHost: the host services of a run whose line to one server
// drops. It resolves every server kind as the wrapped host does and opens
// the connection itself, wrapped: the first connection of the chosen kind
// finds the line lost at its nth statement, and every later operation on it
// fails as on a dead line (SQLSTATE 08S01). Every wrapper counts the
// statements its server received, so that the soak learns how many a run
// sends to each server and draws the next fault's statement from them.
//
// Borrows the wrapped host and the tally, which a connection adds to when it
// is released. One thread.
#pragma once

#include <map>
#include <string>

#include "host/HostServices.h"

namespace casesync::soak {

struct LinkTally {
  int fired = 0;                          // faults that happened
  std::map<std::string, int> statements;  // per server kind
};

class LinkCuttingHost final : public host::HostServices {
 public:
  LinkCuttingHost(host::HostServices& inner, std::string kind, int nth, LinkTally& tally)
      : inner_(inner), kind_(std::move(kind)), nth_(nth), tally_(tally) {}

  void GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) override;
  const host::ShareData& GetShareData() const override { return inner_.GetShareData(); }
  text::LocalDateTime FormatStrToDate(std::string_view t) const override { return inner_.FormatStrToDate(t); }
  text::LocalDateTime FormatStrToTime(std::string_view t) const override { return inner_.FormatStrToTime(t); }

 private:
  host::HostServices& inner_;
  std::string kind_;
  int nth_;
  LinkTally& tally_;
  bool armed_ = false;
};

}  // namespace casesync::soak
