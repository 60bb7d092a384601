// Statement texts that several steps share, kept in one place so that they
// cannot drift apart. Each is used exactly as written.
// Constants; any thread.
#pragma once

#include <string_view>

namespace casesync::localdb {

// A pending case: "X" or "T", or "D" already uploaded once. Enclosed in
// parentheses so that it can be joined to further conditions with "and"
// without the "or" inside it escaping.
inline constexpr std::string_view PendingCaseCondition =
    "(数据状态 in ('X','T') or (数据状态='D' and 上传标志='1'))";

// The enabled server levels, in key order (the window's list and the forwarding).
inline constexpr std::string_view SelectEnabledServerLevels =
    "SELECT * FROM rqbz WHERE 标志描述 IN ('010','110') ORDER BY 日期标志";

// The time of the last download.
inline constexpr std::string_view SelectLastDownload =
    "Select 发生日期,发生时间 from Rqbz where 日期标志='ChildDown'";

// CLIentlog: probe, and creation when missing (the host's layout, blanks included).
inline constexpr std::string_view FindClientLogTable =
    "select name from sysobjects where xtype='U' and name='CLIentlog'";
inline constexpr std::string_view CreateClientLogTable =
    "create table CLIentlog(idNUMBER REAL,报告单位编码 nvarchar(10) not null,报告日期     nvarchar(20) not null,"
    "报告开始时间 nvarchar(10) not null,报告结束时间 nvarchar(10) null,应报告个案数 REAL,"
    "成功报告     nvarchar(1)   null,其它1        nvarchar(20)  null,其它2        nvarchar(20)  null,"
    "其它3        nvarchar(20))";

}  // namespace casesync::localdb
