#include "appserver/AppSrvUpLoad.h"

#include <charconv>
#include <filesystem>

#include "appserver/AppSrvStatements.h"
#include "appserver/CaseIdentifier.h"
#include "appserver/LineFile.h"
#include "appserver/RemoteMethods.h"
#include "appserver/Wire.h"
#include "download/LastDownload.h"
#include "localdb/LocalStatements.h"
#include "localdb/StatusCodes.h"
#include "localdb/Tables.h"
#include "text/Blanks.h"
#include "text/Calendar.h"
#include "text/DateTimeText.h"

namespace casesync::appserver {

namespace child = localdb::child;

namespace {

// True when `uploadTime` ("YYYY-MM-DD HH:NN:SS") lies after the time of the
// last download stored in the "ChildDown" flag, or when none can be read.
bool laterThanLastDownload(run::RunContext& ctx, const std::string& uploadTime) {
  try {
    const auto stored = download::readLastDownload(ctx.local(), ctx.host());
    if (!stored) return true;
    return uploadTime + ".000" > text::formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", *stored);
  } catch (const std::exception&) {
    return true;
  }
}

// The count as the local database gave it; text that is no number counts none.
std::int64_t countOf(std::string_view total) {
  std::int64_t n = 0;
  const std::string_view t = text::trimmed(total);
  const std::from_chars_result read = std::from_chars(t.data(), t.data() + t.size(), n);
  return read.ec == std::errc() ? n : 0;
}

}  // namespace

AppServerUpload::AppServerUpload(run::RunContext& ctx, appserver::SocketApp& socketApp)
    : ctx_(ctx), socketApp_(socketApp), cdsUpData_(socketApp, std::string(appserver::wire::OraAddProvider)) {}

void AppServerUpload::run() {
  // A link that broke during the download is made again here; if that fails
  // the error ends the run and the user is told the network is down.
  if (!socketApp_.connected()) socketApp_.open();
  if (!socketApp_.connected() || !ctx_.state.LongUnitCode) return;

  const std::string timeText = ctx_.state.ServerTimeText.empty()
                                   ? text::formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", ctx_.clock().now())
                                   : ctx_.state.ServerTimeText;
  const std::string uploadTime = appserver::uploadTimeFrom(timeText);
  ctx_.state.MaxCount = 100;

  ctx_.logEmpty();
  ctx_.logNote("正在查询儿童个案信息.");
  std::string total;
  try {
    auto count = ctx_.local().query(appserver::PendingCountQuery);
    if (count->next()) total = count->text("Total");
  } catch (const std::exception&) {
    ctx_.failNote("查询儿童个案信息出错，退出上传.");
    return;
  }
  ctx_.logNote("查询到共有" + total + "(条)儿童个案信息,需要上传.");
  ctx_.summary().read(countOf(total));

  lastId_.clear();
  batchCounter_ = 0;
  for (;;) {
    BatchEnd end = sendBatch(uploadTime);
    if (end == BatchEnd::Abort) return;
    if (end == BatchEnd::Closing) break;
  }
  ctx_.view().setProgressVisible(false);
  ctx_.logStamped("  儿童个案数据上传结束！");
}

bool AppServerUpload::readBatch() {
  ctx_.logEmpty();
  ctx_.logNote("正在准备上传的儿童个案数据.");
  try {
    cdsUpData_.close();
    cdsUpData_.setFetchRows(false);
    cdsUpData_.setCommandText(std::string(appserver::ServerChildFields));
    cdsUpData_.open();
  } catch (const std::exception&) {
    ctx_.failNote("查询儿童个案信息出错，退出上传.");
    return false;
  }
  try {
    auto batch = ctx_.local().query(appserver::uploadBatchQuery(ctx_.state.MaxCount, lastId_));
    cdsTp_.load(appserver::readPacket(*batch));
  } catch (const std::exception&) {
    ctx_.failNote("查询儿童个案数据出错，\u3000退出上传.");
    return false;
  }
  return true;
}

bool AppServerUpload::stageBatch(const std::string& uploadTime) {
  auto& view = ctx_.view();
  idList_.clear();
  sent_.clear();
  auto& rows = cdsUpData_.data();
  const std::size_t idField = cdsTp_.field(child::Id);
  const std::size_t sexField = cdsTp_.field(child::Sex);
  for (std::size_t r = 0; r < cdsTp_.recordCount(); ++r) {
    lastId_ = cdsTp_.value(r, idField).toText();
    view.setProgress(static_cast<int>(r + 1));
    if (!appserver::convertsToInt64(lastId_)) {
      reject(r, "儿童内码不正确,该儿童信息为:");
      continue;
    }
    if (cdsTp_.value(r, sexField).toText().empty()) {
      reject(r, "儿童性别不能为空,该儿童信息为:");
      view.showMessage(std::filesystem::absolute(ctx_.hostDir() / kRejectedFile).lexically_normal().string(),
                       run::kWindowCaption, host::MessageIcon::Information);
      continue;
    }
    rows.append();
    const std::string entry = appserver::idListEntry(lastId_);
    idList_ = entry + idList_;
    try {
      fillServerRow(r, uploadTime);
    } catch (const std::exception&) {
      ctx_.failNote("儿童个案数据结构与服务器数据结构不一致,退出个数据上传");
      return false;
    }
    try {
      rows.post();
      sent_.push_back(r);
    } catch (const std::exception&) {
      rows.cancel();
      idList_.erase(0, entry.size());
      reject(r, "儿童个案数据有错,该儿童信息为:");
    }
  }
  return true;
}

bool AppServerUpload::sendStaged(std::int64_t n, const std::string& idList) {
  const std::string pass = std::to_string(batchCounter_ + 1);
  const std::string size = std::to_string(ctx_.state.MaxCount);
  ctx_.logTimeOnly(n < 100 ? std::string("  正在上传儿童个案数据...")
                           : "  正在进行第" + pass + "次上传" + size + "(条)个案数据...");
  try {
    appserver::pExeSql(socketApp_, appserver::deleteBatchStatement(idList));
    reportRefused(cdsUpData_.applyUpdates(-1));
  } catch (const std::exception&) {
    ctx_.failTimeOnly("  上传儿童个案数据远程服务器出错,退出上传...");
    return false;
  }
  ctx_.logTimeOnly(n < 100 ? std::string("  上传儿童个案数据数据完成...")
                           : "  第" + pass + "次上传" + size + "(条)个案数据完成");
  return true;
}

AppServerUpload::BatchEnd AppServerUpload::sendBatch(const std::string& uploadTime) {
  if (!readBatch()) return BatchEnd::Closing;

  auto& view = ctx_.view();
  const auto n = static_cast<std::int64_t>(cdsTp_.recordCount());
  view.setProgressMax(static_cast<int>(n));
  view.setProgress(0);
  view.setProgressVisible(true);

  std::string idList;  // without the leading comma, as sent
  if (n == 0) {
    ctx_.logTimeOnly("  没有儿童个案数据需要上传.");
  } else {
    if (!stageBatch(uploadTime)) return BatchEnd::Abort;
    // A batch whose every case was rejected has nothing to send: asking the
    // server to delete "IN()" would only fail, and the cases after these
    // would never be reached.
    if (!idList_.empty()) {
      idList = idList_.substr(1);
      if (!sendStaged(n, idList)) return BatchEnd::Abort;
    }
  }

  ++batchCounter_;
  if (AppSrvUpLoadCheck(uploadTime, idList)) {
    try {
      cdsUpData_.setCommandText(appserver::departmentBlock(ctx_.unitCode(), n));
      cdsUpData_.execute();
    } catch (const std::exception&) {
      ctx_.failTimeOnly("  上传儿童个案数据远程服务器出错,退出上传...");
      return BatchEnd::Abort;
    }
  }
  return n >= ctx_.state.MaxCount ? BatchEnd::Next : BatchEnd::Closing;
}

void AppServerUpload::fillServerRow(std::size_t r, const std::string& uploadTime) {
  auto& rows = cdsUpData_.data();
  for (std::size_t i = 0; i < cdsTp_.fieldCount(); ++i) {
    if (i >= rows.fieldCount())
      throw appserver::DatasetError("the server's Child has " + std::to_string(rows.fieldCount()) +
                                    " fields, the local one more");
    const std::string& name = rows.fields()[i].name;
    const db::Value& local = cdsTp_.value(r, i);
    if (name == child::DataStatus) {
      bool deleted = local.toText() == localdb::status::Deleted;
      rows.setValue(i, db::Value(std::string(deleted ? localdb::status::Deleted : localdb::status::InStep)));
    } else if (name == child::UploadTime) {
      rows.setValue(i, db::Value(uploadTime));
    } else if (name == child::CurrentLocation) {
      rows.setValue(i, db::Value(ctx_.state.PaddedUnitCode));
    } else if (name == child::ChildVaccinationPlace) {
      std::string place = local.toText();
      rows.setValue(i, db::Value(place.empty() ? std::string("  ") : place));
    } else {
      rows.setValue(i, local);
    }
  }
}

std::string AppServerUpload::description(std::size_t r) const {
  auto text = [&](std::string_view name) { return cdsTp_.value(r, cdsTp_.field(name)).toText(); };
  return text(child::Id) + ",儿童编码:" + text(child::Code) + ",儿童姓名:" + text(child::Name) +
         ",儿童性别:" + text(child::Sex) + ",出生日期:" + text(child::BirthDate);
}

void AppServerUpload::reportRefused(const appserver::RemoteDataset::ApplyResult& applied) {
  // The server numbers the rows it refused in the order they were sent.
  for (const auto& e : applied.errors)
    if (e.row >= 0 && static_cast<std::size_t>(e.row) < sent_.size()) reject(sent_[e.row], "儿童个案数据有错,该儿童信息为:");
  if (applied.errorCount > 0) ctx_.noteStepFailure();  // also when the server named no row
}

void AppServerUpload::reject(std::size_t r, const std::string& prefix) {
  appserver::LineFile(ctx_.hostDir() / kRejectedFile).append(prefix + description(r));
  ctx_.summary().failed();
  ctx_.noteStepFailure();  // the case stays pending
}

bool AppServerUpload::AppSrvUpLoadCheck(const std::string& uploadTime, const std::string& idList) {
  if (cdsTp_.recordCount() == 0 || idList.empty()) return false;
  auto& view = ctx_.view();

  appserver::LineFile verified(ctx_.hostDir() / kVerifiedFile);
  verified.load();
  ctx_.logNote("正在校验上传儿童个案数据是否正确.");
  verified.add("上传个案内码" + idList);

  // Not guarded: a server that cannot answer here ends the run, and the
  // batch stays pending locally for the next one.
  cdsUpData_.close();
  cdsUpData_.setFetchRows(true);
  cdsUpData_.setCommandText(appserver::verifyQuery(uploadTime, idList, ctx_.state.PaddedUnitCode));
  cdsUpData_.open();
  const auto& found = cdsUpData_.data();
  const auto m = static_cast<std::int64_t>(found.recordCount());
  const auto n = static_cast<std::int64_t>(cdsTp_.recordCount());

  std::string verifiedList;
  if (n < m) {
    // More rows than were sent cannot be this batch alone; marking any of
    // them could mark a case that did not arrive. The batch stays pending,
    // which a headless run reports as a failure whatever the line says.
    ctx_.failNote("儿童个案数据上传正确");
  } else {
    ctx_.logNote("儿童个案数据正确上传" + std::to_string(m) + "条记录");
    view.setProgress(0);
    view.setProgressMax(static_cast<int>(m));
    view.setProgressVisible(true);
    view.setLabel1Visible(true);
    const std::size_t idField = found.field(child::Id);
    for (std::size_t r = 0; r < found.recordCount(); ++r) {
      const std::string id = found.value(r, idField).toText();
      verifiedList = id + "," + verifiedList;
      const int position = static_cast<int>(r + 1);
      view.setProgress(position);
      view.setLabel1("正在校检.. " + std::to_string(position) + " 共有记录" + std::to_string(m));
      view.processMessages();

      std::string status;
      {
        auto local = ctx_.local().query(appserver::localCaseQuery(id));
        if (local->next()) status = local->text(child::DataStatus);
      }
      const bool marked = status != localdb::status::Deleted
                              ? ctx_.ExecLocalSql(appserver::markUploadedStatement(id))
                              : ctx_.ExecLocalSql(appserver::markDeleteSettledStatement(id));
      if (!marked) {
        view.setProgress(0);
        view.setProgressVisible(false);
        ctx_.failNote("更新儿童个案数据出错,退出上传下载.");
        break;
      }
      ctx_.summary().written();
    }
    view.setProgressVisible(false);
    view.setLabel1Visible(false);
  }

  verified.add("正确上传个案内码" + verifiedList);
  verified.save();
  ctx_.logNote("校验上传儿童个案数据完成.");
  // The last-download time only moves forward. The upload time is the
  // server's time cut to the minute, so it lies before the time this run's
  // download stored; written over it, the next download would fetch again
  // every case uploaded since that minute — and a download overwrites local
  // cases, changes the host made since included.
  // A flag that could not move on only makes the next download fetch more.
  if (laterThanLastDownload(ctx_, uploadTime) && !ctx_.ExecLocalSql(appserver::uploadDateFlagStatement(uploadTime)))
    ctx_.noteStepFailure();
  return true;
}

void AppSrvUpLoad(run::RunContext& ctx, appserver::SocketApp& socketApp) {
  const run::StepRecording recording(ctx.summary(), run::step::AppServerUpload);
  AppServerUpload(ctx, socketApp).run();
}

}  // namespace casesync::appserver
