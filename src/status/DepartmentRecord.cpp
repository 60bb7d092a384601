/*
 * Turns one Department row, read column by column through the caller's accessor, into a
 * DepartmentRecord, and gives the text of its calculated state and day-count cells. Every column
 * is read as text except the day count, which readDays turns into an optional int whatever value
 * type the driver returns.
 */
#include "status/DepartmentRecord.h"

#include <cmath>
#include <limits>

#include "db/Error.h"
#include "db/ValueText.h"
#include "localdb/StatusCodes.h"
#include "localdb/Tables.h"
#include "text/Blanks.h"

namespace casesync::status {

namespace {

// Null or a blank text gives no count; a real is truncated toward zero (2.9 gives 2, -2.9 gives
// -2), and a boolean gives 1 or 0.
std::optional<int> readDays(const db::Value& value) {
  if (value.isNull()) return std::nullopt;
  std::int64_t days = 0;
  if (value.isInteger()) {
    days = value.integer();
  } else if (value.isReal()) {
    days = static_cast<std::int64_t>(std::trunc(value.real()));
  } else if (value.isBoolean()) {
    days = value.boolean() ? 1 : 0;
  } else {
    if (text::trimmed(value.text()).empty()) return std::nullopt;
    days = db::integerFromText(value.text());
  }
  // The check runs in 64 bits, so a server value beyond int's range raises db::Error 22003 instead
  // of wrapping.
  if (days < std::numeric_limits<int>::min() || days > std::numeric_limits<int>::max())
    throw db::Error({db::ErrorRecord{"22003", "间隔天数 out of range: " + std::to_string(days), 0}});
  return static_cast<int>(days);
}

}  // namespace

std::string TState(const DepartmentRecord& record) {
  return std::string(localdb::departmentstate::displayText(record.state));
}

std::string daysText(const DepartmentRecord& record) {
  return record.days ? std::to_string(*record.days) : std::string();
}

DepartmentRecord readDepartmentRecord(const std::function<db::Value(std::string_view column)>& field) {
  namespace d = localdb::department;
  const auto text = [&](std::string_view column) { return field(column).toText(); };
  DepartmentRecord r;
  r.baseCode = text(d::BaseCode);
  r.currentCode = text(d::CurrentCode);
  r.fullName = text(d::FullName);
  r.shortName = text(d::ShortName);
  r.level = text(d::Level);
  r.parentCode = text(d::ParentCode);
  r.changeMark = text(d::ChangeMark);
  r.queryCode = text(d::QueryCode);
  r.linkDate = text(d::LinkDate);
  r.days = readDays(field(d::DaysSince));
  r.transfer = text(d::TransferResult);
  r.state = text(d::TransferState);
  return r;
}

}  // namespace casesync::status
