#include "status/ServerDepartmentQuery.h"

#include "db/RowEditor.h"
#include "localdb/Tables.h"

namespace casesync::status {

void ServerDepartmentQuery::open(const std::string& command) {
  records_.clear();
  const auto cursor = connection_.get().query(command);
  std::vector<DepartmentRecord> rows;
  while (cursor->next()) rows.push_back(readDepartmentRecord([&](std::string_view column) { return cursor->value(column); }));
  records_ = std::move(rows);
}

void ServerDepartmentQuery::postDays(std::size_t row, int days) {
  namespace d = localdb::department;
  DepartmentRecord& record = records_.at(row);
  // An unchanged count needs no round trip; on a slow dial-up line the
  // refresh of a whole county is otherwise one statement per unit each time.
  if (record.days == days) return;
  db::updateRow(connection_.get(), localdb::table::Department, {std::string(d::BaseCode)}, {db::Value(record.baseCode)},
                {std::string(d::DaysSince)}, {db::Value(days)});
  record.days = days;
}

}  // namespace casesync::status
