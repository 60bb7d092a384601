// DepartmentDataset: the dataset behind the transfer status list — QData on
// the upper-level connection in direct mode, cdsData on the application
// server's OraPrdTranMain provider otherwise. The window opens it, corrects
// each unit's day count in place and, where edits are only noted on the
// client, sends them back before it filters on them.
//
// A dataset holds every row of its last opening: the list is one unit and
// the units below it, a few thousand rows at most. Owned by the window (or
// by the module that owns its link). User-interface thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "status/DepartmentRecord.h"

namespace casesync::status {

class DepartmentDataset {
 public:
  virtual ~DepartmentDataset() = default;

  // Runs the SELECT and holds its rows; the rows of any earlier opening are
  // gone even when this one fails.
  virtual void open(const std::string& command) = 0;
  virtual const std::vector<DepartmentRecord>& records() const = 0;

  // Edits 间隔天数 of a held row and posts it.
  virtual void postDays(std::size_t row, int days) = 0;
  // Sends what posting only noted. Throws at the first row the server refuses.
  virtual void applyUpdates() = 0;
};

}  // namespace casesync::status
