#include "upload/ForwardLevels.h"

#include <chrono>
#include <exception>
#include <memory>
#include <vector>

#include "db/ConfiguredConnection.h"
#include "localdb/LocalStatements.h"
#include "localdb/ServerLevel.h"
#include "localdb/SqlLiteral.h"
#include "localdb/StatusCodes.h"
#include "localdb/Tables.h"
#include "text/DateTimeText.h"
#include "run/RunContext.h"
#include "upload/CaseRecord.h"
#include "upload/ForwardStatement.h"

namespace casesync::upload {

namespace {

using localdb::SqlLiteralBody;

constexpr std::chrono::seconds kLevelConnectTimeout{60};
constexpr std::string_view kNowPicture = "YYYY-MM-DD HH:MM:SS";
constexpr std::string_view kProbe = "SELECT CONVERT(CHAR(19),GETDATE(),120) AS sDate";

constexpr const char* kLocalReadFailed = " 查询本地数据库失败，请重新上传。";
constexpr const char* kFutureLevelTime =
    "您上次上传时间大于本次上传时间，是否继续，\r\n选择是，继续上传数据 选择否，退出上传。\r\n"
    "请到服务器配置中，修改相应服务器的上传时\r\n间后，再重新上传数据！";

struct LevelRow {
  std::string key;
  std::string description;
  std::string date;
  std::string time;
};

// The enabled rows, read whole before any is processed: the walk writes the
// same table (each level's new time) on the same connection.
std::vector<LevelRow> readLevelRows(db::Connection& local) {
  namespace rqbz = localdb::rqbz;
  std::vector<LevelRow> rows;
  const std::unique_ptr<db::Cursor> cursor = local.query(localdb::SelectEnabledServerLevels);
  const std::size_t key = cursor->column(rqbz::Key), description = cursor->column(rqbz::Description),
                    date = cursor->column(rqbz::Date), time = cursor->column(rqbz::Time);
  while (cursor->next())
    rows.push_back({cursor->text(key), cursor->text(description), cursor->text(date), cursor->text(time)});
  return rows;
}

// A dropped line: every backend reports it with a class-08 SQLSTATE.
bool isLineLost(const std::exception& e) {
  const auto* dbError = dynamic_cast<const db::Error*>(&e);
  return dbError && db::isConnectionFailure(dbError->sqlState());
}

}  // namespace

std::string levelTime(std::string_view date, std::string_view time) {
  const std::string_view d = trimmed(date), t = trimmed(time);
  if (d.empty() || t.empty()) return std::string(d.empty() ? t : d);
  return std::string(d) + " " + std::string(t);
}

void LevelForwarding::ForwardToServerLevels() {
  run::StepView& view = ctx_.view();

  std::vector<LevelRow> rows;
  try {
    rows = readLevelRows(ctx_.local());
  } catch (const std::exception&) {
    ctx_.failStamped(kLocalReadFailed);
    view.setProgress(0);
    view.setProgressVisible(false);
    view.setLabel1Visible(false);
    return;
  }
  if (rows.empty()) return;

  std::vector<std::string> keys;
  for (const LevelRow& row : rows) keys.push_back(row.key);
  view.setLabel1Visible(true);
  view.setLabel1(localdb::serverListCaption(keys));
  view.setProgress(0);
  view.setProgressVisible(false);

  for (const LevelRow& row : rows) {
    // Fixed-width columns pad "010" with blanks; it is still "010".
    if (trimmedRight(row.description) != localdb::dateflag::ForwardLevel) continue;
    const std::string stored = levelTime(row.date, row.time);
    if (!ConfirmLastUploadTime(stored)) continue;
    const run::StepRecording recording(ctx_.summary(), run::step::Forward, trimmedRight(row.key));
    std::string selectedAt;
    const LevelResult result = UploadToServerLevel(row.key, stored, selectedAt);
    if (result == LevelResult::LocalFailure) break;
    if (result == LevelResult::Sent) storeLevelTime(row.key, selectedAt);
  }

  view.setLabel1("");
  view.setLabel1Visible(false);
}

bool LevelForwarding::ConfirmLastUploadTime(std::string_view checkTime) {
  const std::string now = text::formatDateTime(kNowPicture, ctx_.clock().now());
  // Both texts are "YYYY-MM-DD HH:MM…", so byte order is time order.
  if (checkTime <= now) return true;
  const host::MessageAnswer answer = ctx_.view().messageBox(host::MessageBoxRequest{
      kFutureLevelTime, run::kWindowCaption, host::MessageIcon::Information, host::MessageButtons::YesNo, host::MessageAnswer::No});
  return answer == host::MessageAnswer::Yes;
}

LevelForwarding::LevelResult LevelForwarding::skipLevel(const std::string& line) {
  if (line.empty())
    ctx_.noteStepFailure();
  else
    ctx_.failStamped(line);
  ctx_.view().setProgressVisible(false);
  return LevelResult::Skipped;
}

bool LevelForwarding::connectLevel(const std::string& levelKey, const localdb::ServerLevel& level,
                                   db::ConfiguredConnection& connection) {
  const std::string& name = level.messageName;
  connection.setConnectionString(levelKey);
  connection.setTimeout(kLevelConnectTimeout);
  connection.traceTo(ctx_.trace());
  connection.setTraceLabel(trimmedRight(levelKey));
  ctx_.view().setProgress(0);
  ctx_.logEmpty();
  if (level.named) ctx_.logStamped(" 正在连接" + name + "...");

  try {
    ctx_.host().GetSvrParam(connection, trimmedRight(levelKey));
    connection.open();
  } catch (const std::exception&) {
    skipLevel(level.named ? "  连接" + name + "出错,上传退出" : "");
    return false;
  }
  if (!connection.isConnected()) {
    skipLevel(level.named ? "  连接" + name + "出错,数据上传退出" : "");
    return false;
  }
  return true;
}

LevelForwarding::LevelResult LevelForwarding::sendCases(db::Connection& server, db::Cursor& cases,
                                                        const std::string& name) {
  run::StepView& view = ctx_.view();
  int sent = 0;
  try {
    const ForwardLayout layout(cases.columns());
    while (cases.next()) {
      const std::string statement = forwardStatement(layout, readForwardCase(cases, layout));
      try {
        server.execute(statement);
      } catch (const std::exception& e) {
        ctx_.summary().failed();
        // The cases already sent stay on the level; they come again next run.
        return skipLevel(isLineLost(e) ? " 上传数据到" + name + "网络中断,退出上传."
                                       : " 上传数据到" + name + "出错,退出上传.");
      }
      view.setProgress(++sent);
      ctx_.summary().written();
      view.processMessages();
    }
  } catch (const std::exception&) {
    // The local database failed while its cases were read; every later
    // level would read the same database, so the forwarding ends here.
    skipLevel(kLocalReadFailed);
    return LevelResult::LocalFailure;
  }
  return LevelResult::Sent;
}

LevelForwarding::LevelResult LevelForwarding::UploadToServerLevel(const std::string& levelKey,
                                                                  const std::string& lowerBound,
                                                                  std::string& selectedAt) {
  run::StepView& view = ctx_.view();
  const localdb::ServerLevel level = localdb::serverLevelOf(levelKey);
  const std::string& name = level.messageName;

  // The level's own connection, closed when the level is done, however it ends.
  db::ConfiguredConnection connection;
  if (!connectLevel(levelKey, level, connection)) return LevelResult::Skipped;
  // Taken once: a connection lost mid-level must fail the level, not be
  // opened again behind its back for the rest of the cases.
  db::Connection& server = connection.get();

  // The level's next time is this moment, so that a case changed while the
  // level is being sent is selected again next run rather than lost.
  const std::string now = text::formatDateTime(kNowPicture, ctx_.clock().now());
  const std::string condition = " WHERE 修改日期 >= '" + SqlLiteralBody(lowerBound) + "'";
  std::int64_t count = 0;
  std::unique_ptr<db::Cursor> cases;
  try {
    std::unique_ptr<db::Cursor> counted = ctx_.local().query("SELECT COUNT(*) FROM Child" + condition);
    if (counted->next()) count = counted->integer(std::size_t{0});
    counted.reset();  // the host's connection may hold one open result only (SQL Server without MARS)
    if (count > 0) cases = ctx_.local().query("SELECT * FROM Child" + condition);
  } catch (const std::exception&) {
    skipLevel(kLocalReadFailed);
    return LevelResult::LocalFailure;
  }
  if (count == 0) {
    ctx_.logStamped(" 没有数据需要向 " + name + "上传退出...");
    view.setProgressVisible(false);
    return LevelResult::Skipped;
  }

  view.setProgressMax(static_cast<int>(count));
  view.setProgress(0);
  view.setProgressVisible(true);
  ctx_.logEmpty();
  ctx_.logStamped(" 正在向" + name + "上传数据,有" + std::to_string(count) + "条记录");
  ctx_.summary().read(count);
  view.processMessages();

  try {
    server.query(kProbe)->next();
  } catch (const std::exception&) {
    ctx_.failStamped(" 连接远程服务器出错,上传数据退出");
    view.processMessages();
    return skipLevel("");
  }

  const LevelResult result = sendCases(server, *cases, name);
  if (result != LevelResult::Sent) return result;
  ctx_.logStamped(" 上传数据到" + name + "结束.");
  view.setProgressVisible(false);
  selectedAt = now;
  return LevelResult::Sent;
}

void LevelForwarding::storeLevelTime(const std::string& levelKey, const std::string& selectedAt) {
  ctx_.logStamped(" 正在更新上传信息。");
  // Minutes only: the next selection starts at the beginning of this minute.
  const std::string sql = "UPDATE rqbz SET 发生日期='" + SqlLiteralBody(selectedAt.substr(0, 10)) +
                          "' ,发生时间 ='" + SqlLiteralBody(selectedAt.substr(11, 5)) + "' WHERE 日期标志 ='" +
                          SqlLiteralBody(levelKey) + "'";
  std::int64_t affected = 0;
  bool failed = false;
  try {
    affected = ctx_.local().execute(sql);
  } catch (const std::exception&) {
    failed = true;
  }
  ctx_.view().setProgress(0);
  ctx_.view().setProgressVisible(false);
  if (failed || affected < 1) {
    ctx_.failStamped(failed ? kLocalReadFailed : " 更新上传信息出错，请重新上传。");
  } else {
    ctx_.logStamped(" 更新上传信息完成。");
  }
}

}  // namespace casesync::upload
