// DownloadMerge: what one downloaded server case becomes locally — the
// transfer-log lines that record what it overwrote, and the one statement
// that writes it into the local Child table.
//
// The server always wins: a local case is overwritten even when it carries
// changes not yet uploaded, and the lines built here are how somebody finds
// out afterwards. Statements are built as text, one value at a time through
// the SQL literal routine, so no server value can change what they do.
//
// The functions read the current row of a server cursor; they do not move
// it. Whoever owns the cursor calls them, on that cursor's thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "db/Connection.h"

namespace casesync::download {

// Where the columns the merge addresses by name sit in the server's result,
// resolved once per result rather than once per row.
struct ServerCaseColumns {
  explicit ServerCaseColumns(const db::Cursor& server);  // throws db::Error when one is missing

  std::size_t id;           // 儿童内码
  std::size_t childCode;    // 儿童编码
  std::size_t doses;        // 接种疫苗
  std::size_t formerPlace;  // 原位置
  std::size_t currentPlace; // 现位置
  std::size_t elsewhere;    // 异地接种
  std::size_t registration; // 在册情况
  std::size_t uniqueCode;   // 唯一码
  std::size_t selected;     // 选择
  std::size_t uploadTime;   // 上传时间
};

// The local copy of a case, as far as the merge needs it.
struct LocalCase {
  bool exists = false;   // E: the unit has the case
  bool pending = false;  // M: its 数据状态 is X, T or D (changes not uploaded yet)
  std::string childCode; // 儿童编码
  std::string status;    // 数据状态
  std::string doses;     // 接种疫苗
  std::string modified;  // 修改日期
};

// Where the look-up's result holds the columns it reads. The look-up is
// opened afresh for every case; these are found on its first result and only
// checked, a name each, on the later ones.
struct LocalCaseColumns {
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::size_t status = kUnknown, childCode = kUnknown, doses = kUnknown, modified = kUnknown;
};

std::string localCaseLookupSql(std::string_view id);
// Runs the look-up; throws db::Error when it fails.
LocalCase lookUpLocalCase(db::Connection& local, std::string_view id, LocalCaseColumns& columns);

// A child who moved away: the server copy names two different units, is
// marked vaccinated elsewhere and deregistered. Locally such a case is kept
// with 在册情况 'W' rather than the server's 'D'.
bool isMovedOut(const db::Cursor& server, const ServerCaseColumns& cols);

// The transfer-log line saying whether the case was new, overwritten, or
// overwritten on top of unsent local changes.
std::string conflictLine(const db::Cursor& server, const ServerCaseColumns& cols, const LocalCase& local);
std::string movedOutLine(const db::Cursor& server, const ServerCaseColumns& cols, const LocalCase& local);

// "update child set …" by 儿童内码 when the case exists locally, otherwise
// "insert into child values(…)" with the server's columns in the server's order.
std::string mergeStatement(const db::Cursor& server, const ServerCaseColumns& cols, const LocalCase& local,
                           bool movedOut);

}  // namespace casesync::download
