/*
 * Builds a report value by copying each record's seven listed cells in order; an empty list gives
 * a report with no rows.
 */
#include "status/QRInfo.h"

namespace casesync::status {

QRInfo QRInfo::of(const std::vector<DepartmentRecord>& records) {
  QRInfo report;
  report.rows.reserve(records.size());
  for (const DepartmentRecord& record : records) report.rows.push_back(listedCells(record));
  return report;
}

}  // namespace casesync::status
