// Names of the tables and columns the program reads and writes, local and on
// the servers. They are the host's names (Chinese, UTF-8 here); statements
// use these constants instead of spelling a name again.
//
// Table names are written in statements the way each statement has always
// spelled them (Child/child, Rqbz/rqbz); the databases treat them alike.
// Constants only; any thread.
#pragma once

#include <string_view>

namespace casesync::localdb {

namespace table {
inline constexpr std::string_view Child = "Child";
inline constexpr std::string_view ChildJJ = "child_jj";
inline constexpr std::string_view Rqbz = "Rqbz";
inline constexpr std::string_view Department = "Department";
inline constexpr std::string_view Qtsd = "qtsd";
inline constexpr std::string_view Ymgl = "YMGL";
inline constexpr std::string_view ClientLog = "CLIentlog";
inline constexpr std::string_view ChildDownLog = "ChildDownLog";
}  // namespace table

// Child: one row per case. Only these columns are addressed by name; all
// others travel inside whole-record copies, in column order.
namespace child {
inline constexpr std::string_view Id = "儿童内码";          // case identifier, key of every per-case statement
inline constexpr std::string_view Code = "儿童编码";        // 18 characters
inline constexpr std::string_view Name = "儿童姓名";
inline constexpr std::string_view Sex = "儿童性别";
inline constexpr std::string_view BirthDate = "出生日期";
inline constexpr std::string_view DataStatus = "数据状态";  // status letter
inline constexpr std::string_view UploadFlag = "上传标志";  // upload flag
inline constexpr std::string_view UploadTime = "上传时间";
inline constexpr std::string_view ModifiedDate = "修改日期";
inline constexpr std::string_view CurrentLocation = "现位置";   // padded 10-character unit code
inline constexpr std::string_view OriginalLocation = "原位置";  // padded 10-character unit code
inline constexpr std::string_view VaccinatedElsewhere = "异地接种";  // "1" when set
inline constexpr std::string_view RegistrationState = "在册情况";
inline constexpr std::string_view CardAttribute = "免疫卡属性";
inline constexpr std::string_view AreaClass = "儿童区域划分";
inline constexpr std::string_view Selected = "选择";
inline constexpr std::string_view ServiceUnit = "全程服务内容";
inline constexpr std::string_view UniqueCode = "唯一码";
inline constexpr std::string_view Vaccinations = "接种疫苗";  // two-character items, one per dose
inline constexpr std::string_view FreeVaccines = "免费疫苗";  // one character per item
inline constexpr std::string_view VaccineBatch = "疫苗批号";  // one CR LF line per item
inline constexpr std::string_view VaccinatingDoctor = "接种医师";
inline constexpr std::string_view VaccinationSite = "接种位置";
inline constexpr std::string_view RegisteringDoctor = "登记医生";
inline constexpr std::string_view VaccinationTime = "接种时间";
inline constexpr std::string_view VaccinationTime1 = "接种时间1";
inline constexpr std::string_view VaccinationTime2 = "接种时间2";
inline constexpr std::string_view RegistrationTime1 = "登记时间1";
inline constexpr std::string_view RegistrationTime2 = "登记时间2";
inline constexpr std::string_view VaccinationPlace1 = "疫苗接种地点1";
inline constexpr std::string_view VaccinationPlace2 = "疫苗接种地点2";
inline constexpr std::string_view VaccinationPlace3 = "疫苗接种地点3";
inline constexpr std::string_view VaccinationPlace4 = "疫苗接种地点4";
inline constexpr std::string_view VaccinationMark = "接种标记";
inline constexpr std::string_view Manufacturer = "生产企业";
inline constexpr std::string_view ChildVaccinationPlace = "儿童接种地点";
inline constexpr std::string_view RegisteredAddress = "户口地址";
inline constexpr std::string_view PostalAddress = "通讯地址";
inline constexpr std::string_view HomePhone = "家庭电话";
inline constexpr std::string_view EmailAddress = "邮件地址";
inline constexpr std::string_view Pager = "呼机";
inline constexpr std::string_view MobilePhone = "手机号码";
inline constexpr std::string_view SmsSubscription = "短信息定制";
inline constexpr std::string_view SubscriptionTime = "定制时间";
inline constexpr std::string_view FatherName = "父亲姓名";
inline constexpr std::string_view FatherEmployer = "父亲单位";
inline constexpr std::string_view FatherPhone = "父亲电话";
inline constexpr std::string_view MotherName = "母亲姓名";
inline constexpr std::string_view MotherEmployer = "母亲单位";
inline constexpr std::string_view MotherPhone = "母亲电话";
inline constexpr std::string_view MotherHB = "母亲HB";
inline constexpr std::string_view Insured = "是否保偿";
inline constexpr std::string_view InsuranceStart = "开始保偿日期";
inline constexpr std::string_view InsuranceEnd = "结束保偿日期";
inline constexpr std::string_view InsuranceAmount = "保偿金额";
inline constexpr std::string_view Contraindication = "是否有禁忌症";
inline constexpr std::string_view Remarks = "备注";
}  // namespace child

// Rqbz: date flags (local only).
namespace rqbz {
inline constexpr std::string_view Key = "日期标志";          // "ChildDown" or a server key
inline constexpr std::string_view Description = "标志描述";  // "010"/"110" for server rows
inline constexpr std::string_view Date = "发生日期";
inline constexpr std::string_view Time = "发生时间";
inline constexpr std::string_view LatestDownload = "最新下载";
}  // namespace rqbz

// Department: reporting units and their transfer status (server), unit code
// mapping (local).
namespace department {
inline constexpr std::string_view BaseCode = "基本编码";      // key: the unpadded unit code
inline constexpr std::string_view CurrentCode = "现在编码";
inline constexpr std::string_view FullName = "全称";
inline constexpr std::string_view ShortName = "简称";
inline constexpr std::string_view Level = "级别";
inline constexpr std::string_view ParentCode = "上级编码";
inline constexpr std::string_view ChangeMark = "修改";
inline constexpr std::string_view QueryCode = "查询编码";
inline constexpr std::string_view LinkDate = "对接时间";      // "YYYY-MM-DD" of the last upload's start
inline constexpr std::string_view DaysSince = "间隔天数";
inline constexpr std::string_view TransferResult = "传输情况";  // "120" at the start, "120/118" at the end
inline constexpr std::string_view TransferState = "状态";       // DepartmentState
inline constexpr std::string_view UploadInfo = "上传情况";
}  // namespace department

// qtsd: other settings (local only).
namespace qtsd {
inline constexpr std::string_view SettingCode = "其他设定编码";
inline constexpr std::string_view Value = "说明";
inline constexpr std::string_view DownloadStampCode = "GFHMZ";  // row holding the enciphered download date
}  // namespace qtsd

// YMGL: vaccine codes (local only).
namespace ymgl {
inline constexpr std::string_view VaccineCode = "疫苗编码";
inline constexpr std::string_view VaccineAlias = "疫苗别名";
}  // namespace ymgl

// CLIentlog: client log (local only; created when missing, never written).
namespace clientlog {
inline constexpr std::string_view IdNumber = "idNUMBER";
inline constexpr std::string_view UnitCode = "报告单位编码";
inline constexpr std::string_view ReportDate = "报告日期";
inline constexpr std::string_view StartTime = "报告开始时间";
inline constexpr std::string_view EndTime = "报告结束时间";
inline constexpr std::string_view CasesToReport = "应报告个案数";
inline constexpr std::string_view Succeeded = "成功报告";
inline constexpr std::string_view Spare1 = "其它1";
inline constexpr std::string_view Spare2 = "其它2";
inline constexpr std::string_view Spare3 = "其它3";
}  // namespace clientlog

// ChildDownLog: one row per case the direct download wrote (local only).
namespace childdownlog {
inline constexpr std::string_view UniqueCode = "唯一码";
inline constexpr std::string_view ChildId = "儿童内码";
inline constexpr std::string_view DownloadTime = "下载时间";
inline constexpr std::string_view DownloadType = "下载类型";
inline constexpr std::string_view OverwroteLocal = "覆盖本地";
inline constexpr std::string_view Shown = "是否显示";
inline constexpr std::string_view DataSource = "数据来源";
inline constexpr std::string_view Remarks = "备注";
}  // namespace childdownlog

}  // namespace casesync::localdb
