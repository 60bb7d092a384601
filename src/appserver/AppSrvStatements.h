// The statements of the upload and download through the application server,
// local (T-SQL) and server (Oracle), built in one place so the steps and the
// tests agree on every character. Every value placed between apostrophes
// goes through the SQL literal routine. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/Clock.h"

namespace casesync::appserver {

// ---- upload ------------------------------------------------------------

// Local: how many cases are pending. The trailing blank is part of the text.
inline constexpr std::string_view PendingCountQuery =
    "SELECT COUNT(*) AS Total FROM Child where 数据状态 IN ('T','X') OR (数据状态='D' AND 上传标志='1') ";

// Server: the field list of Child, opened with no rows.
inline constexpr std::string_view ServerChildFields = "SELECT * FROM Child";

// Local: the next batch, every pending case after `lastId` in identifier
// order. The status condition is in parentheses so that the identifier bound
// applies to changed cases too, not only to deleted ones; without them every
// pass would start again at the lowest changed case, and a batch of rejected
// cases would be selected again without end.
std::string uploadBatchQuery(int maxCount, std::string_view lastId);

// The id list entry a case adds in front of the list: "," + 'id'.
std::string idListEntry(std::string_view id);

// Server: removes the batch's cases before they are inserted again.
// `idList` is the list without its leading comma.
std::string deleteBatchStatement(std::string_view idList);

// Server: the batch's cases that arrived with this upload's time and this
// unit's code as current location (the upload writes it into every case), so
// that a case another unit sent in the same minute is not taken for ours.
std::string verifyQuery(std::string_view uploadTime, std::string_view idList, std::string_view paddedUnitCode);

// Local: one verified case, read and marked.
std::string localCaseQuery(std::string_view id);
std::string markUploadedStatement(std::string_view id);
std::string markDeleteSettledStatement(std::string_view id);

// Local: the "ChildDown" date flag after a verified batch.
std::string uploadDateFlagStatement(std::string_view uploadTime);

// Server: the unit's row in the department table, updated or inserted, with
// 传输情况 = the batch size and 状态 'F'.
std::string departmentBlock(std::string_view unitCode, std::int64_t batchSize);

// "YYYY-MM-DD HH:NN:00": the first 16 characters of a server or local time
// text (date, hours, minutes) with the seconds set to zero.
std::string uploadTimeFrom(std::string_view timeText);

// ---- download ----------------------------------------------------------

// Server: one page of at most 100 changed cases of the unit's jurisdiction
// after `lastId` (empty for the first page), changed after `lowerBound`.
std::string downloadPageCommand(bool longUnitCode, std::string_view paddedUnitCode, std::string_view unitCodePattern,
                                std::string_view lowerBound, std::string_view lastId);

// Local: records the server time as the time of the last download.
std::string downloadDateFlagStatement(std::string_view serverTimeText);

// The time-of-day part "HH:NN:SS.zzz" of a time text (characters 12 to 23)
// and its date part (characters 1 to 10).
std::string datePartOf(std::string_view timeText);
std::string timePartOf(std::string_view timeText);

}  // namespace casesync::appserver
