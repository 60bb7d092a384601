#include "upload/ElsewhereMerge.h"

#include <array>
#include <string>
#include <vector>

#include "db/RowEditor.h"
#include "localdb/SqlLiteral.h"
#include "upload/ElsewhereDoses.h"

namespace casesync {

namespace {

constexpr std::array<const char*, 21> kCopiedColumns = {
    "户口地址", "通讯地址", "家庭电话", "邮件地址", "呼机",     "手机号码",     "短信息定制",
    "定制时间", "父亲姓名", "父亲单位", "父亲电话", "母亲姓名", "母亲单位",     "母亲电话",
    "母亲HB",   "是否保偿", "开始保偿日期", "结束保偿日期", "保偿金额", "是否有禁忌症", "备注"};

// The registering doctor's column goes by two names among hosts.
const char* registrarColumn(bool hasUsualName) { return hasUsualName ? "登记医生" : "登记医师"; }

std::string localText(const CaseLayout& layout, const CaseRecord& record, std::string_view name) {
  int i = layout.find(name);
  if (i < 0) {
    std::string msg = "the local Child table has no column " + std::string(name);
    throw db::Error(msg, {db::ErrorRecord{"42S22", msg, 0}});
  }
  return record[static_cast<std::size_t>(i)];
}

}  // namespace

bool ElsewhereMerge::MergeElsewhereCase(const CaseLayout& layout, const CaseRecord& record) {
  const std::string& id = record[layout.id];
  auto server = server_.get().query("select * from child where 儿童内码 = " + localdb::SqlLiteral(trimmed(id)));
  if (!server->next()) return false;

  const char* localRegistrar = registrarColumn(layout.find("登记医生") >= 0);
  const char* serverRegistrar = registrarColumn(server->findColumn("登记医生") >= 0);

  DoseDetails mine{std::string(trimmed(localText(layout, record, "接种疫苗"))),
                   std::string(trimmed(localText(layout, record, "免费疫苗"))),
                   splitLines(localText(layout, record, "疫苗批号")),
                   splitLines(localText(layout, record, "接种医师")),
                   splitLines(localText(layout, record, "接种位置")),
                   splitLines(localText(layout, record, localRegistrar))};
  const DoseDetails theirs{std::string(trimmed(server->text("接种疫苗"))),
                           std::string(trimmed(server->text("免费疫苗"))),
                           splitLines(server->text("疫苗批号")),
                           splitLines(server->text("接种医师")),
                           splitLines(server->text("接种位置")),
                           splitLines(server->text(serverRegistrar))};

  std::vector<std::string> columns;
  std::vector<db::Value> values;
  for (const char* name : kCopiedColumns) {
    columns.emplace_back(name);
    values.push_back(server->value(name));
  }
  if (trimmedRight(record[layout.area]) == "998") {
    for (const char* name : {"原位置", "现位置"}) {
      columns.emplace_back(name);
      values.push_back(server->value(name));
    }
  }

  takeServerDoseDetails(mine, theirs);
  columns.insert(columns.end(), {"疫苗批号", "免费疫苗", "接种医师", "接种位置", localRegistrar});
  values.insert(values.end(), {db::Value(joinLines(mine.batch)), db::Value(mine.freeMarks),
                               db::Value(joinLines(mine.doctor)), db::Value(joinLines(mine.site)),
                               db::Value(joinLines(mine.registrar))});

  // One statement writes the copied columns and the per-dose details together,
  // so the local record is never left half merged.
  db::updateRow(local_, "Child", {"儿童内码"}, {db::Value(id)}, columns, values);
  return true;
}

}  // namespace casesync
