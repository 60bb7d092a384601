#include "download/DirectDownload.h"

#include <optional>
#include <string>

#include "config/ConfigFile.h"
#include "config/HexCipher.h"
#include "config/Settings.h"
#include "db/RowEditor.h"
#include "download/DownloadChildJJ.h"
#include "download/DownloadMerge.h"
#include "download/DownloadQuery.h"
#include "download/LookBack.h"
#include "download/WriteChildDownLog.h"
#include "localdb/SqlLiteral.h"
#include "localdb/Tables.h"
#include "text/DateTimeText.h"
#include "run/TransferLog.h"

namespace casesync::download {

namespace {

using localdb::SqlLiteralBody;

// The step's transfer log: lines that go to the message log and the list
// ("both"), or to the list alone. The list reaches "LogDataTrans.log" when
// the step ends, whichever way it ends.
class StepLog {
 public:
  // A line or two per case: the list goes to disk as it grows, not to memory.
  explicit StepLog(run::RunContext& ctx) : ctx_(ctx) { list_.spoolTo(); }
  ~StepLog() {
    try {
      list_.save();
    } catch (...) {
      // A log that cannot be written must not turn a finished download into a failed one.
    }
  }
  StepLog(const StepLog&) = delete;
  StepLog& operator=(const StepLog&) = delete;

  void both(std::string_view text) {
    ctx_.logStamped(text);
    list_.add(ctx_.timestamp() + std::string(text));
  }
  void listStamped(std::string_view text) { list_.add(ctx_.timestamp() + std::string(text)); }
  void list(std::string line) { list_.add(std::move(line)); }

 private:
  run::RunContext& ctx_;
  run::TransferLog list_;
};

class DownloadRun {
 public:
  explicit DownloadRun(run::RunContext& ctx) : ctx_(ctx), log_(ctx) {}
  void run();

 private:
  bool readServerTime();
  void stampProvinceRecord();
  std::optional<bool> probeIndex();
  std::unique_ptr<db::Cursor> openQuery(const std::string& sql, std::int64_t& count);
  void failOpen(bool raised);
  void announce(std::int64_t count);
  void merge(db::Cursor& server);
  bool advance(db::Cursor& server, bool& more);
  bool updateDateFlag();
  void fail(std::string_view bothText);

  db::Connection& server() { return ctx_.KVServer().get(); }
  config::ConfigFile configFile() const { return config::ConfigFile::inHostDir(ctx_.hostDir()); }
  // Read afresh at every download, so a changed setting takes effect at once.
  std::string ReadDownType() const { return configFile().ReadConfigString(config::setting::DownType); }
  std::string dateText() const { return text::formatDateTime("YYYY-MM-DD", ctx_.state.ServerTime); }
  std::string timeText() const { return text::formatDateTime("HH:NN:SS.zzz", ctx_.state.ServerTime); }

  run::RunContext& ctx_;
  StepLog log_;
  LookBack lookBack_;
  int position_ = 0;  // of the gauge
};

void DownloadRun::fail(std::string_view bothText) {
  log_.both(bothText);
  ctx_.summary().failureLine(bothText);
  ctx_.state.UploadAllowed = false;
  ctx_.noteStepFailure();
}

bool DownloadRun::readServerTime() {
  try {
    auto row = server().query(kServerTimeSql);
    if (row->next()) {
      if (auto t = text::parseDateTime(row->text("DownDate"))) {
        ctx_.state.ServerTime = *t;
        return true;
      }
    }
  } catch (const db::Error&) {
    // reported below, like a server time that cannot be read
  }
  fail("  验证数据库失败，请联系维护人员!");
  return false;
}

// Units of the province whose code begins "32" keep the date of their last
// download, enciphered, where the host reads it. The key is the installation's
// setting; an empty key asks the cipher for it, as the host's reader expects.
void DownloadRun::stampProvinceRecord() {
  auto& local = ctx_.local();
  const std::string stamp = config::HexCipher(dateText(), "", configFile().ReadConfigString(config::setting::HexCipherKey));
  bool exists = false;
  {
    auto row = local.query("select * from qtsd where 其他设定编码='GFHMZ'");
    exists = row->next();
  }
  if (exists)
    db::updateRow(local, "qtsd", {"其他设定编码"}, {db::Value("GFHMZ")}, {"说明"}, {db::Value(stamp)});
  else
    // The row needs its key as well, or the host would never find the stamp.
    db::insertRow(local, "qtsd", std::vector<std::string>{"其他设定编码", "说明"},
                  std::vector<db::Value>{db::Value("GFHMZ"), db::Value(stamp)});
}

std::optional<bool> DownloadRun::probeIndex() {
  try {
    auto row = server().query(kIndexProbeSql);
    return row->next() && row->integer(std::size_t{0}) > 0;
  } catch (const db::Error&) {
    return std::nullopt;
  }
}

// Counts the result on the server first (the gauge needs the number before
// the first case), then opens the query itself and reads its first row, so a
// query the server rejects late still fails here.
std::unique_ptr<db::Cursor> DownloadRun::openQuery(const std::string& sql, std::int64_t& count) {
  auto& conn = server();
  {
    auto counted = conn.query(downloadCountText(sql));
    count = counted->next() ? counted->integer(std::size_t{0}) : 0;
  }
  return conn.query(sql);
}

void DownloadRun::failOpen(bool raised) {
  ctx_.view().showMessage("数据库连接超时，请稍候重试！！！", "提示", host::MessageIcon::Error);
  if (!raised) ctx_.logNote("本次连接失败...");
  constexpr std::string_view line = " 数据库连接超时，请稍候重试！！！";
  log_.listStamped(line);
  ctx_.summary().failureLine(line);
  ctx_.state.UploadAllowed = false;
  ctx_.noteStepFailure();
}

void DownloadRun::announce(std::int64_t count) {
  auto& view = ctx_.view();
  position_ = static_cast<int>(count * 0.01);
  view.setProgress(position_);
  view.setProgressMax(static_cast<int>(count * 1.01));
  view.setProgressVisible(true);
  log_.both("，共有" + std::to_string(count) + "条数据需要更新");
  ctx_.summary().read(count);
  ctx_.logNote("正在更新本地数据...");
}

bool DownloadRun::updateDateFlag() {
  return ctx_.ExecLocalSql("Update Rqbz set 发生日期='" + SqlLiteralBody(dateText()) + "',发生时间='" +
                             SqlLiteralBody(timeText()) + "',最新下载='" + "1" + "' where 日期标志='ChildDown'");
}

void DownloadRun::run() {
  if (!readServerTime()) return;
  if (ctx_.state.PaddedUnitCode.rfind("32", 0) == 0) stampProvinceRecord();

  ctx_.logEmpty();
  DownloadScope scope;
  scope.PaddedUnitCode = ctx_.state.PaddedUnitCode;
  scope.UnitCodePattern = ctx_.state.UnitCodePattern;
  scope.LongUnitCode = ctx_.state.LongUnitCode;
  scope.DownType = ReadDownType();
  lookBack_ = readLookBack(ctx_.hostDir(), ctx_.state.LastDownTime);
  scope.LastDownText = text::formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", lookBack_.bound());
  const DownloadConditions conditions = downloadConditions(scope);

  log_.both("  服务器数据库已打开!");
  ctx_.logNote(ctx_.state.LongUnitCode ? "获取异地接种数据..." : "获取辖区变化数据...");
  log_.list("获取异地接种数据...");

  const std::optional<bool> indexed = probeIndex();
  if (!indexed) {
    // The run may still upload: nothing was read, nothing was changed.
    constexpr std::string_view line = " 打开本地数据库出错,退出上传下载.";
    log_.both(line);
    ctx_.summary().failureLine(line);
    ctx_.noteStepFailure();
    return;
  }

  ctx_.logNote("...");
  std::int64_t count = 0;
  std::unique_ptr<db::Cursor> result;
  bool hasRow = false;
  try {
    result = openQuery(downloadQueryText(conditions, *indexed), count);
    hasRow = result && result->next();
  } catch (const db::Error&) {
    failOpen(true);
    return;
  }
  if (!result) {
    failOpen(false);
    return;
  }

  if (!hasRow) {
    ctx_.logStamped("  服务器没有发现变化数据...");
    log_.listStamped(" 服务器没有发现变化数据");
    // Nothing changed, so a flag left behind only costs the same empty query next time.
    if (!updateDateFlag()) ctx_.noteStepFailure();
    ctx_.state.LastDownTime = ctx_.state.ServerTime;
    return;
  }
  announce(count);
  merge(*result);
}

void DownloadRun::merge(db::Cursor& server) {
  auto& view = ctx_.view();
  auto& local = ctx_.local();
  auto& serverConn = this->server();
  const ServerCaseColumns cols(server);
  const std::size_t modified = server.column(localdb::child::ModifiedDate);
  const auto execLocal = [this](std::string_view sql) { return ctx_.ExecLocalSql(sql); };
  LocalCaseColumns localColumns;
  std::int64_t merged = 0;
  bool more = true;
  while (more) {
    view.processMessages();
    const std::string id = server.text(cols.id);
    LocalCase localCase;
    try {
      localCase = lookUpLocalCase(local, id, localColumns);
    } catch (const db::Error&) {
      fail(" 查询本地数据库超时，退出查询！！！");
      ctx_.summary().failed();
      return;
    }
    if (!lookBack_.takes(server.text(cols.uploadTime), localCase.exists, server.text(modified), localCase.modified)) {
      if (!advance(server, more)) return;
      continue;
    }
    log_.list(conflictLine(server, cols, localCase));
    const bool movedOut = isMovedOut(server, cols);
    if (movedOut) log_.list(movedOutLine(server, cols, localCase));

    if (!ctx_.ExecLocalSql(mergeStatement(server, cols, localCase, movedOut))) {
      ctx_.state.UploadAllowed = false;
      ctx_.failStamped(" 查询数据库超时，退出查询！！！");
      ctx_.summary().failed();
      return;
    }
    ++merged;
    ctx_.summary().written();
    DownloadChildJJ(serverConn, local, execLocal, id);
    std::string uniqueCode = server.text(cols.uniqueCode);
    // The record is a courtesy: when it cannot be written the download goes on.
    const std::string record =
        childDownLogSql(uniqueCode.empty() ? id : uniqueCode, id, localCase.exists, localCase.pending);
    [[maybe_unused]] const bool recorded = ctx_.ExecLocalSql(record);
    view.setProgress(++position_);
    if (!advance(server, more)) return;
  }

  log_.both("  " + std::to_string(merged) + "条数据下载成功！");
  if (!updateDateFlag()) {
    fail(" 更新本地数据库出错，退出更新！！！");
    return;
  }
  ctx_.state.LastDownTime = ctx_.state.ServerTime;
}

bool DownloadRun::advance(db::Cursor& server, bool& more) {
  try {
    more = server.next();
    return true;
  } catch (const db::Error&) {
    // The line dropped in the middle of the answer: what was merged stays,
    // the date flag stays behind, and the next download fetches the rest.
    failOpen(true);
    return false;
  }
}

}  // namespace

void DirectDownload::run() {
  const run::StepRecording recording(ctx_.summary(), run::step::Download);
  DownloadRun(ctx_).run();
}

}  // namespace casesync::download
