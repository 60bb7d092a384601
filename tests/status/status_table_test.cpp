// The console table of the status list: columns as wide as their widest
// cell in display columns (a Chinese character takes two), codes on the
// left, the rest centred, no trailing blanks.
#include <gtest/gtest.h>

#include "status/StatusTable.h"

namespace casesync {
namespace {

status::DepartmentRecord unit(std::string code, std::string name, std::string shortName, std::string date,
                      std::optional<int> days, std::string transfer, std::string state) {
  status::DepartmentRecord r;
  r.currentCode = std::move(code);
  r.fullName = std::move(name);
  r.shortName = std::move(shortName);
  r.linkDate = std::move(date);
  r.days = days;
  r.transfer = std::move(transfer);
  r.state = std::move(state);
  return r;
}

TEST(StatusTable, AlignsChineseTextByDisplayWidth) {
  const std::string table = status::formatStatusTable({
      unit("320102", "玄武区疾病预防控制中心", "玄武疾控", "2024-05-30", 2, "12/12", "T"),
      unit("32010207", "玄武门社区卫生服务中心", "Xuanwu", "", std::nullopt, "", "F"),
  });
  EXPECT_EQ(table,
            "单位编码           全称             简称     对接时间   间隔天数  传输情况  状态\n"
            "--------  ----------------------  --------  ----------  --------  --------  ----\n"
            "320102    玄武区疾病预防控制中心  玄武疾控  2024-05-30     2       12/12    成功\n"
            "32010207  玄武门社区卫生服务中心   Xuanwu                                   失败\n");
}

TEST(StatusTable, EmptyListStillHasItsTitles) {
  EXPECT_EQ(status::formatStatusTable({}),
            "单位编码  全称  简称  对接时间  间隔天数  传输情况  状态\n"
            "--------  ----  ----  --------  --------  --------  ----\n");
}

}  // namespace
}  // namespace casesync
