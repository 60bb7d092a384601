// DownloadQuery: the text of the direct download's server query.
//
// Which server cases a unit receives is decided here alone: the jurisdiction
// conditions (current and former location, the unit's own code or its first
// eight characters, the whole country for the all-zero code) and the upload-
// time condition, then the query with or without the server's location index
// hints. Pure functions of their inputs, callable from any thread.
//
// Every value placed between apostrophes goes through the SQL literal
// routine: the unit code and the last identifier come from outside (the host's
// record, the server), and must never be able to end a literal early.
#pragma once

#include <string>
#include <string_view>

namespace casesync::download {

// What decides the jurisdiction, as the case transfer window holds it.
struct DownloadScope {
  std::string PaddedUnitCode;   // unit code right-padded with "0" to 10 characters
  std::string UnitCodePattern;  // unit code followed by "%"
  bool LongUnitCode = false;    // the unit code has 8 or more characters
  std::string DownType;         // [AppServer] DownType, "1" widens a long code to its first 8 characters
  std::string LastDownText;     // LT: the last download time, "YYYY-MM-DD HH:NN:SS.zzz"
};

// C1 selects by current location (or by both locations at once); C2, used
// only for a long exact code, selects by former location, so that each half
// of the union can use its own index.
struct DownloadConditions {
  std::string C1;
  std::string C2;  // empty unless the unit code is long and DownType is not "1"
};

DownloadConditions downloadConditions(const DownloadScope& scope);

// The query: the C1 select, and the C2 select joined by " union " when C2 is
// not empty; with the table hints ix_NowPos / ix_OriginPos when `indexed`.
// `lastId` is the identifier of the last case processed (empty for a whole download).
std::string downloadQueryText(const DownloadConditions& conditions, bool indexed, std::string_view lastId = {});

// The server's probe for the location index; a count above 0 means indexed.
inline constexpr const char* kIndexProbeSql = "select count(*) as iCount from sysindexes where name='ix_NowPos'";
// The server's current time.
inline constexpr const char* kServerTimeSql = "Select GetDate() as DownDate";

// A forward cursor cannot tell how many rows it will return, and the gauge
// needs that number before the merge starts: the query is counted on the
// server first, wrapped so the counted text is the query itself.
std::string downloadCountText(std::string_view query);

}  // namespace casesync::download
