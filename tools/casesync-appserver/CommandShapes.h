// CommandShapes: the commands the plug-in sends, recognised.
//
// The plug-in sends SQL text by design (its Oracle dialect), but the server
// never runs that text. Each command the plug-in builds has one shape here;
// a command is matched token by token against the shapes its entry point
// accepts, and what comes back is only the values it carries (unit code or
// pattern, lower bound, last identifier, identifier list, counts). Anything
// else — another table, another shape, a second statement, a comment — is
// refused with RequestError 403 before any database is involved.
//
// The shapes are written here by hand, not derived from the plug-in's
// builders, so that a change to a plug-in command fails the test that builds
// every command with those builders instead of silently changing what the
// server does. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace casesync::appserver {

// GetChildData: one page of changed cases whose current or former location
// begins with `locationPrefix`, changed after `after`, past `lastId`.
struct DownloadPage {
  std::string locationPrefix;  // the LIKE pattern without its closing %
  std::string after;
  std::optional<std::string> lastId;
};

// OraAddProvider open: the server's Child fields, no rows ("SELECT * FROM Child").
struct ChildFieldList {};

// OraAddProvider open: which of the batch's cases arrived with `uploadTime`
// (and, when named, with the uploading unit's code as current location).
struct BatchVerification {
  std::string uploadTime;
  std::optional<std::string> currentLocation;
  std::vector<std::string> ids;
};

// pExeSql: the batch's cases removed before they are inserted again.
struct BatchDelete {
  std::vector<std::string> ids;
};

// OraAddProvider execute: the unit's department row updated or inserted.
struct DepartmentBlock {
  std::string unitCode;
  std::string transfer;  // 传输情况, the batch size as text
};

// OraPrdTranMain open and apply: the transfer status list of a unit and the
// units below it, optionally filtered by outcome and minimum days.
struct DepartmentList {
  std::string codePrefix;  // the LIKE pattern without its closing %
  std::optional<std::string> state;
  std::optional<std::int64_t> minDays;
};

// Each throws RequestError(403) when `command` is not the shape named.
DownloadPage recogniseDownloadPage(std::string_view command);
ChildFieldList recogniseChildFieldList(std::string_view command);
BatchVerification recogniseBatchVerification(std::string_view command);
BatchDelete recogniseBatchDelete(std::string_view command);
DepartmentBlock recogniseDepartmentBlock(std::string_view command);
DepartmentList recogniseDepartmentList(std::string_view command);

}  // namespace casesync::appserver
