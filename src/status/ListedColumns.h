// The seven columns in which the transfer status window lists the units and
// the report QRInfo prints them, in order: title in the grid, heading in the
// report, alignment (the same on screen and on paper) and the column's share
// of the report's width. The console table of `casesync status` uses the
// grid's titles.
//
// Constants and a pure function; any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "status/DepartmentRecord.h"

namespace casesync::status {

enum class ColumnAlignment { Left, Centre };

struct ListedColumn {
  std::string_view gridTitle;
  std::string_view reportHeading;
  ColumnAlignment alignment;
  int reportWidth;  // relative; the seven add up to the printable width
};

inline constexpr std::size_t kListedColumnCount = 7;

inline constexpr std::array<ListedColumn, kListedColumnCount> kListedColumns{{
    {"单位编码", "单位编码", ColumnAlignment::Left, 97},    // 现在编码
    {"全称", "单位全称", ColumnAlignment::Centre, 177},     // 全称
    {"简称", "单位简称", ColumnAlignment::Centre, 112},     // 简称
    {"对接时间", "对接时间", ColumnAlignment::Centre, 106}, // 对接时间
    {"间隔天数", "间隔天数", ColumnAlignment::Centre, 64},  // 间隔天数
    {"传输情况", "传输情况", ColumnAlignment::Centre, 106}, // 传输情况
    {"状态", "状态", ColumnAlignment::Centre, 56},          // TState
}};

using ListedCells = std::array<std::string, kListedColumnCount>;

// The record's values in the order of kListedColumns.
ListedCells listedCells(const DepartmentRecord& record);

}  // namespace casesync::status
