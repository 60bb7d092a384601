// ServerDepartmentQuery: QData, the transfer status list read straight from
// the upper-level server's Department table over the window's KVServer.
//
// A posted day count is written at once, one UPDATE by the unit's key
// (基本编码) with bound values, so applyUpdates() has nothing left to send.
// Borrows the connection, which must outlive it. User-interface thread only.
#pragma once

#include "db/ConfiguredConnection.h"
#include "status/DepartmentDataset.h"

namespace casesync::status {

class ServerDepartmentQuery final : public DepartmentDataset {
 public:
  explicit ServerDepartmentQuery(db::ConfiguredConnection& connection) : connection_(connection) {}

  void open(const std::string& command) override;
  const std::vector<DepartmentRecord>& records() const override { return records_; }
  void postDays(std::size_t row, int days) override;
  void applyUpdates() override {}

 private:
  db::ConfiguredConnection& connection_;
  std::vector<DepartmentRecord> records_;
};

}  // namespace casesync::status
