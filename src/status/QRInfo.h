// QRInfo: the printed transfer status report — its page, its heading and
// the rows it prints — apart from how it is painted. The Qt layer paints it
// into the print preview and into PDF files.
//
// Page: A4 portrait, 10 mm margins on every side, the Song face (宋体).
// Title band (first page): the centred bold 15-point heading, below it one
// row of boxed column headings. Detail band: one per row, vertical rules
// between the columns and a rule under the row. Footer band: on every page,
// empty. An empty list still prints its title band.
//
// A value: owns copies of the cells. Any thread.
#pragma once

#include <vector>

#include "status/DepartmentRecord.h"
#include "status/ListedColumns.h"

namespace casesync::status {

struct QRInfo {
  static constexpr const char* kTitle = "数 据 传 输 信 息";
  static constexpr const char* kFontFamily = "宋体";
  static constexpr int kTitlePoints = 15;
  static constexpr double kPageWidthMm = 210.0;
  static constexpr double kPageHeightMm = 297.0;
  static constexpr double kMarginMm = 10.0;

  std::vector<ListedCells> rows;

  static QRInfo of(const std::vector<DepartmentRecord>& records);
};

}  // namespace casesync::status
