/*
 * Maps a record to its seven display cells, with the day count and the state turned into text.
 */
#include "status/ListedColumns.h"

namespace casesync::status {

ListedCells listedCells(const DepartmentRecord& record) {
  return {record.currentCode, record.fullName,  record.shortName, record.linkDate,
          daysText(record),   record.transfer,  TState(record)};
}

}  // namespace casesync::status
