/*
 * Builds the status list's SELECT: units whose code starts with the given one, plus one AND clause
 * for each chosen filter, ordered by code.
 */
#include "status/DepartmentListCommand.h"

#include "localdb/SqlLiteral.h"
#include "localdb/StatusCodes.h"

namespace casesync::status {

std::string departmentListCommand(std::string_view currentUnitCode, int checkOkItem, std::optional<int> minDays) {
  std::string w = "Select * from Department where 现在编码 like '" + localdb::SqlLiteralBody(currentUnitCode) + "%'";
  if (checkOkItem == 1) w += " and 状态='" + std::string(localdb::departmentstate::Complete) + "'";
  if (checkOkItem == 2) w += " and 状态='" + std::string(localdb::departmentstate::Incomplete) + "'";
  // minDays 30 appends " and 间隔天数>=30"; checkOkItem 0 adds no state clause.
  if (minDays) w += " and 间隔天数>=" + std::to_string(*minDays);
  return w + " order by 现在编码";
}

}  // namespace casesync::status
