// WriteChildDownLog: the local ChildDownLog row that records one downloaded
// case — which case, when (the local database's own clock, to the
// millisecond), whether it overwrote a local case, and whether that case had
// unsent changes someone should check.
//
// The record is a courtesy to the user: a failure to write it is ignored and
// the download goes on. Borrows nothing; the caller runs the statement.
#pragma once

#include <string>
#include <string_view>

namespace casesync::download {

// `uniqueCode` is the case's 唯一码, or its 儿童内码 when that is empty;
// `overwrote` is E, `hadPendingChanges` is M.
std::string childDownLogSql(std::string_view uniqueCode, std::string_view id, bool overwrote, bool hadPendingChanges);

}  // namespace casesync::download
