#include "status/RemoteDepartmentDataset.h"

#include <stdexcept>

#include "appserver/Wire.h"
#include "localdb/Tables.h"

namespace casesync::status {

RemoteDepartmentDataset::RemoteDepartmentDataset(appserver::SocketApp& link)
    : cds_(link, std::string(appserver::wire::OraPrdTranMain)) {}

void RemoteDepartmentDataset::open(const std::string& command) {
  records_.clear();
  cds_.close();
  cds_.setCommandText(command);
  cds_.setFetchRows(true);
  cds_.open();
  const appserver::MemDataset& data = cds_.data();
  std::vector<DepartmentRecord> rows;
  rows.reserve(data.recordCount());
  for (std::size_t r = 0; r < data.recordCount(); ++r)
    rows.push_back(readDepartmentRecord([&](std::string_view column) { return data.value(r, data.field(column)); }));
  records_ = std::move(rows);
}

void RemoteDepartmentDataset::postDays(std::size_t row, int days) {
  DepartmentRecord& record = records_.at(row);
  // An unchanged row is not sent: the provider finds an edited row by all
  // its loaded values, and every row sent is one more chance of a conflict.
  if (record.days == days) return;
  appserver::MemDataset& data = cds_.data();
  data.edit(row);
  data.setValue(data.field(localdb::department::DaysSince), db::Value(days));
  data.post();
  record.days = days;
}

void RemoteDepartmentDataset::applyUpdates() {
  if (!cds_.data().hasChanges()) return;
  const appserver::RemoteDataset::ApplyResult result = cds_.applyUpdates(0);
  // The list is filtered on these counts next; a count the server refused
  // would silently leave a unit in or out of the list.
  if (result.errorCount > 0)
    throw std::runtime_error("间隔天数未能写回服务器: " +
                             (result.errors.empty() ? std::string("refused") : result.errors.front().message));
}

}  // namespace casesync::status
