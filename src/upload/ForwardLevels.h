// LevelForwarding: the run's last exchange step in direct mode
// (ForwardToServerLevels). Every Rqbz row whose 标志描述 is "010" is a further
// server level — national, province, city, county — that gets every local
// case changed since the level's stored time, one IF … UPDATE … ELSE INSERT
// statement per case, over a connection of the level's own.
//
// A level's time moves on only after all its selected cases were written, so
// a level that was skipped (the user declined, no connection, a case the
// server refused) gets the same cases again next run; cases it already took
// come again as updates. The new time is the moment the cases were selected,
// in minutes: a case changed while the level was being sent is selected again.
//
// Uses from the run context: the local connection, the log and failure
// mark, the gauge, Label1 and a yes/no box of the step view, the host
// services (each level's connection) and the clock; no run state. The
// connection of a level lives only while that level is processed.
// User-interface thread only.
#pragma once

#include <string>
#include <string_view>

#include "db/ConfiguredConnection.h"
#include "db/Connection.h"
#include "localdb/ServerLevel.h"

namespace casesync::run {
class RunContext;
}

namespace casesync::upload {

// The stored time of a level as one text: the trimmed 发生日期, one blank,
// the trimmed 发生时间 ("2024-06-03 14:30"). Fixed-width columns pad both
// with blanks, and a date joined straight to its time would not compare as a
// time at all, so the pieces are always trimmed and joined with one blank.
std::string levelTime(std::string_view date, std::string_view time);

class LevelForwarding {
 public:
  explicit LevelForwarding(run::RunContext& ctx) : ctx_(ctx) {}
  LevelForwarding(const LevelForwarding&) = delete;
  LevelForwarding& operator=(const LevelForwarding&) = delete;

  void ForwardToServerLevels();

  // True when `checkTime` is not after now, or the user chose to go on
  // anyway (a level's time after now means the clock or the level's time is wrong).
  bool ConfirmLastUploadTime(std::string_view checkTime);

  enum class LevelResult {
    Sent,          // every selected case is on the level: its time may move on
    Skipped,       // nothing sent, or not everything: the level keeps its time
    LocalFailure,  // the local cases could not be read: the forwarding ends
  };
  // Sends the cases changed since `lowerBound` (a levelTime) to the level
  // named by `levelKey`. On Sent, `selectedAt` is the local time at which the
  // cases were selected.
  LevelResult UploadToServerLevel(const std::string& levelKey, const std::string& lowerBound, std::string& selectedAt);

 private:
  // Every way out of a level that did not send everything: `line` (when
  // there is one) to the log, the run learns of the failure, the gauge hides.
  LevelResult skipLevel(const std::string& line);
  // Points `connection` at the level and opens it; false (the level skipped) when that failed.
  bool connectLevel(const std::string& levelKey, const localdb::ServerLevel& level,
                    db::ConfiguredConnection& connection);
  // Writes every selected case to the level, one statement each.
  LevelResult sendCases(db::Connection& server, db::Cursor& cases, const std::string& name);
  void storeLevelTime(const std::string& levelKey, const std::string& selectedAt);

  run::RunContext& ctx_;
};

}  // namespace casesync::upload
