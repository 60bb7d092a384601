// RemoteDepartmentDataset: cdsData, the transfer status list read through
// the application server's OraPrdTranMain provider over the window's link
// AppSocket. Edited day counts stay on the client until applyUpdates(),
// which sends them in one call and tolerates no refused row.
//
// Borrows the link, which must outlive it; owns the rows. User-interface
// thread only.
#pragma once

#include "appserver/RemoteDataset.h"
#include "appserver/SocketApp.h"
#include "status/DepartmentDataset.h"

namespace casesync::status {

class RemoteDepartmentDataset final : public DepartmentDataset {
 public:
  explicit RemoteDepartmentDataset(appserver::SocketApp& link);

  void open(const std::string& command) override;
  const std::vector<DepartmentRecord>& records() const override { return records_; }
  void postDays(std::size_t row, int days) override;
  // Throws std::runtime_error naming the first row the server refused.
  void applyUpdates() override;

 private:
  appserver::RemoteDataset cds_;
  std::vector<DepartmentRecord> records_;
};

}  // namespace casesync::status
