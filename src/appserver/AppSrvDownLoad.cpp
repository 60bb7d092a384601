/*
 * Merges the unit's changed server cases into the local Child table, one page at a time.
 * AppSrvDownLoad opens the link if needed and fixes the server time. It then builds each page
 * command from the look-back bound and the last identifier PageMerger saw, and PageMerger decides
 * for each row whether to insert, update or skip it. The loop ends on the first empty page, after
 * which the server time goes into the local ChildDown flag.
 */
#include "appserver/AppSrvDownLoad.h"

#include <optional>
#include <string>
#include <vector>

#include "appserver/AppSrvStatements.h"
#include "appserver/CaseIdentifier.h"
#include "appserver/MemDataset.h"
#include "appserver/RemoteMethods.h"
#include "db/RowEditor.h"
#include "download/LookBack.h"
#include "localdb/StatusCodes.h"
#include "localdb/Tables.h"
#include "text/DateTimeText.h"
#include "text/Blanks.h"
#include "text/Gbk.h"

namespace casesync::appserver {

namespace {

namespace child = localdb::child;
using appserver::MemDataset;

std::string fieldText(const MemDataset& page, std::size_t row, std::string_view name) {
  return page.value(row, page.field(name)).toText();
}

// A server 选择 counts as set only when it reads as the number 1.
bool selectedValue(const db::Value& v) {
  // Example: integer 1, real 1.0 and text " 1 " count as set; 2 or text "yes" do not.
  if (v.isBoolean()) return v.boolean();
  if (v.isInteger()) return v.integer() == 1;
  if (v.isReal()) return v.real() == 1.0;
  if (v.isText()) {
    return text::trimmed(v.text()) == "1";
  }
  return false;
}

// 上传时间 is not copied, but a row whose time is not a date and time is
// damaged and is not merged at all. A null time is no time, not a damaged one.
bool uploadTimeReadable(const db::Value& v) {
  if (v.isNull()) return true;
  if (!v.isText()) return false;
  return text::parseDateTime(v.text()).has_value();
}

// Keeps the merge state across pages: the count of written rows for the final log, and lastId,
// which the caller reads after every page as the identifier bound of the next page command.
class PageMerger {
 public:
  PageMerger(run::RunContext& ctx, download::LookBack lookBack) : ctx_(ctx), lookBack_(lookBack) {}

  std::int64_t merged() const { return merged_; }

  void mergePage(const MemDataset& page) {
    // The gauge restarts for each page because the caller sets its maximum to the page size.
    position_ = 0;
    for (std::size_t r = 0; r < page.recordCount(); ++r) mergeRow(page, r);
  }

  std::string lastId;

 private:
  bool movedOut(const MemDataset& page, std::size_t r) const {
    return localdb::isMovedOut(fieldText(page, r, child::OriginalLocation), fieldText(page, r, child::CurrentLocation),
                               fieldText(page, r, child::VaccinatedElsewhere),
                               fieldText(page, r, child::RegistrationState));
  }

  // The server value as text for a local column; an empty text clears a
  // column that does not hold text.
  static db::Value asText(const db::Value& v, const db::ColumnInfo& local) {
    std::string t = v.toText();
    if (t.empty() && local.type != db::ColumnType::Text) return {};
    return db::Value(std::move(t));
  }

  void mergeRow(const MemDataset& page, std::size_t r) {
    // lastId moves on before the identifier check, so a row with an unusable identifier is still
    // passed by the next page's bound rather than fetched again.
    lastId = fieldText(page, r, child::Id);
    if (!appserver::convertsToInt64(lastId)) return;
    ++position_;
    auto& view = ctx_.view();
    view.setProgress(position_);
    view.processMessages();
    view.setLabel1("正在更新第 :" + std::to_string(position_) + "条记录");

    // Local look-up and the column checks are not guarded: a server column
    // the local table lacks is a broken installation and ends the run.
    auto local = ctx_.local().query(appserver::localCaseQuery(lastId));
    // Whether the case is already local decides between update and insert, and whether the three
    // skip checks below apply.
    const bool exists = local->next();
    const bool moved = movedOut(page, r);
    std::vector<std::string> columns;
    std::vector<db::Value> values;

    if (exists) {
      if (localdb::status::isUnsent(local->text(child::DataStatus))) return;
      if (!lookBack_.takes(fieldText(page, r, child::UploadTime), true, fieldText(page, r, child::ModifiedDate),
                           local->text(child::ModifiedDate)))
        return;
      // The server copy must hold strictly more GBK bytes of vaccinations: equal lengths, say 40
      // and 40, leave the local case as it is.
      if (text::gbkLength(fieldText(page, r, child::Vaccinations)) <= text::gbkLength(local->text(child::Vaccinations)))
        return;
    }
    for (std::size_t f = 0; f < page.fieldCount(); ++f) {
      const std::string& name = page.fields()[f].name;
      const db::ColumnInfo& localColumn = local->columns()[local->column(name)];
      const db::Value& v = page.value(r, f);
      // An existing row keeps its identifier, which keys the update instead.
      if (exists && name == child::Id) continue;
      if (name == child::UploadTime) {
        // Returning here drops the whole row before anything is written.
        if (!uploadTimeReadable(v)) return;
        continue;
      }
      columns.push_back(name);
      // A moved-out case gets the moved-out registration state whatever the server sent. 选择
      // becomes a boolean for new rows and for non-null server values; a null value on an existing
      // row goes through asText like any other column.
      if (name == child::RegistrationState && moved)
        values.emplace_back(std::string(localdb::registration::MovedOut));
      else if (name == child::Selected && (!exists || !v.isNull()))
        values.emplace_back(!v.isNull() && selectedValue(v));
      else
        values.push_back(asText(v, localColumn));
    }
    // Releases the local result before the same table is written on the same connection.
    local.reset();

    try {
      if (exists)
        db::updateRow(ctx_.local(), localdb::table::Child, {std::string(child::Id)}, {db::Value(lastId)}, columns,
                      values);
      else
        db::insertRow(ctx_.local(), localdb::table::Child, columns, values);
      // Only a write that returned counts toward merged_ and the summary's written rows.
      ++merged_;
      ctx_.summary().written();
    } catch (const std::exception&) {
      ctx_.summary().failed();
      // A row the local database refuses is left for the next download.
    }
  }

  run::RunContext& ctx_;
  download::LookBack lookBack_;
  std::int64_t merged_ = 0;
  int position_ = 0;
};

}  // namespace

void AppSrvDownLoad(run::RunContext& ctx, appserver::SocketApp& socketApp) {
  const run::StepRecording recording(ctx.summary(), run::step::AppServerDownload);
  auto& view = ctx.view();
  // An exception from open is swallowed; the connected check that follows decides, logging the
  // failure and ending the step.
  if (!socketApp.connected()) {
    try {
      socketApp.open();
    } catch (const std::exception&) {
    }
    if (!socketApp.connected()) {
      ctx.logEmpty();
      ctx.failStamped("  连接服务器失败!");
      return;
    }
  }

  ctx.state.ServerTimeText = appserver::GetServerDateTime(socketApp);
  // Without a server time the local clock is used in the same format, so the flag written at the
  // end still gets a date part and a time part.
  if (ctx.state.ServerTimeText.empty())
    ctx.state.ServerTimeText = text::formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", ctx.clock().now());

  ctx.logEmpty();
  ctx.logStamped("  服务器数据库已打开!");
  ctx.logStamped("  数据下载中......");

  const download::LookBack lookBack = download::readLookBack(ctx.hostDir(), ctx.state.LastDownTime);
  const std::string lowerBound = text::formatDateTime("YYYY-MM-DD HH:NN:SS", lookBack.bound());
  PageMerger merger(ctx, lookBack);
  for (;;) {
    // The command asks for at most 100 cases after merger.lastId, so each pass goes on from the
    // last row of the previous page.
    const std::string command = appserver::downloadPageCommand(ctx.state.LongUnitCode, ctx.state.PaddedUnitCode,
                                                               ctx.state.UnitCodePattern, lowerBound, merger.lastId);
    appserver::ChildData data;
    try {
      data = appserver::GetChildData(socketApp, command);
    } catch (const std::exception&) {
      ctx.failStamped("  下载儿童个案数据远程服务器出错,退出下载...");
      return;
    }
    MemDataset page;
    page.load(std::move(data.packet));
    const std::int64_t n = data.count;
    // A page whose loaded rows differ from the count the server reported ends the step without
    // being merged.
    if (static_cast<std::int64_t>(page.recordCount()) != n) {
      ctx.failStamped("  下载的数据不正确,请重新下载!");
      return;
    }
    // Only an empty page ends the loop, so a final page of, say, 37 rows is followed by one more
    // request that returns 0.
    if (n == 0) {
      if (merger.merged() == 0)
        ctx.logStamped("  没有需要更新的数据!");
      else
        ctx.logStamped("  下载结束,成功下载数据" + std::to_string(merger.merged()));
      break;
    }
    view.processMessages();
    ctx.logStamped("  已下载 " + std::to_string(n) + "条更新数据。");
    ctx.summary().read(n);
    view.setProgress(0);
    view.setProgressMax(static_cast<int>(page.recordCount()));
    view.setProgressVisible(true);
    ctx.logStamped("  正在更新本地儿童个案数据。");
    merger.mergePage(page);
  }

  if (merger.merged() > 0) {
    ctx.logStamped("  儿童个案数据下载完成。");
    ctx.logStamped("  更新本地数据库完成。");
  }
  // A flag that could not move on only makes the next download fetch more.
  if (!ctx.ExecLocalSql(appserver::downloadDateFlagStatement(ctx.state.ServerTimeText))) ctx.noteStepFailure();
  view.setProgressVisible(false);
}

}  // namespace casesync::appserver
