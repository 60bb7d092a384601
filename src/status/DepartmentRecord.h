// DepartmentRecord: one reporting unit's row of the upper-level server's
// Department table, as the transfer status window lists and prints it —
// the unit, the date of its last upload (对接时间), the days since
// (间隔天数), what that upload reported (传输情况) and its outcome (状态).
//
// A plain value owned by whoever holds it. Any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/Value.h"

namespace casesync::status {

struct DepartmentRecord {
  std::string baseCode;       // 基本编码, the key
  std::string currentCode;    // 现在编码
  std::string fullName;       // 全称
  std::string shortName;      // 简称
  std::string level;          // 级别
  std::string parentCode;     // 上级编码
  std::string changeMark;     // 修改
  std::string queryCode;      // 查询编码
  std::string linkDate;       // 对接时间 "YYYY-MM-DD", empty when the unit never uploaded
  std::optional<int> days;    // 间隔天数, null until someone counted them
  std::string transfer;       // 传输情况, e.g. "120/118"
  std::string state;          // 状态 "T" or "F"

  bool operator==(const DepartmentRecord&) const = default;
};

// The calculated field TState: "成功" for state "T", "失败" for "F", empty otherwise.
std::string TState(const DepartmentRecord& record);

// 间隔天数 as a text: empty when null.
std::string daysText(const DepartmentRecord& record);

// Reads one row through `field`, which gives the value of the named column
// of the current row (and throws when the row has no such column).
// A day count that is not a whole number is cut to one, as an integer field
// reads a fraction; a text that is no number throws db::Error 22018.
DepartmentRecord readDepartmentRecord(const std::function<db::Value(std::string_view column)>& field);

}  // namespace casesync::status
