// The transfer status list as a text table for `casesync status`: the grid's
// seven columns under their titles, each as wide as its widest cell counted
// in display columns (a Chinese character takes two), aligned as the grid
// aligns them. Pure function; any thread.
#pragma once

#include <string>
#include <vector>

#include "status/DepartmentRecord.h"

namespace casesync::status {

// One line per row after a title line and a rule; lines end with "\n" and
// carry no trailing blanks.
std::string formatStatusTable(const std::vector<DepartmentRecord>& rows);

}  // namespace casesync::status
