#include "upload/DirectUpload.h"

#include "localdb/StatusCodes.h"
#include "text/DateTimeText.h"
#include "host/ServerKind.h"
#include "run/RunContext.h"
#include "upload/ChildJJForwarder.h"
#include "upload/ElsewhereMerge.h"
#include "upload/FailureClassifier.h"
#include "upload/PendingCases.h"
#include "upload/UploadBookkeeping.h"
#include "upload/UploadErrorLog.h"
#include "upload/UploadLog.h"
#include "upload/UploadStatements.h"

namespace casesync::upload {

namespace {

// 免疫卡属性 of a card issued elsewhere: such a case is merged before its first upload.
constexpr std::string_view kElsewhereCardKind = "I";

// One upload from the count to its ending: the objects it uses and the
// counters its steps share.
class UploadPass {
 public:
  UploadPass(run::RunContext& ctx, UploadLog& log)
      : ctx_(ctx),
        view_(ctx.view()),
        log_(log),
        stamp_(text::formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", ctx.state.ServerTime)),
        errorLog_(ctx.hostDir()),
        books_(ctx, log, errorLog_, stamp_),
        statements_(stamp_, ctx.state.PaddedUnitCode),
        pending_(ctx.local(), ctx.state.MaxCount),
        merge_(ctx.local(), ctx.KVServer()),
        forwarder_(ctx.local(), ctx.KVServer(), log) {}

  void run();

 private:
  // Each returns false when the upload has to stop.
  bool sendBatches();
  bool sendCase(const CaseLayout& layout, CaseRecord& record);
  bool writeCase(const CaseLayout& layout, const CaseRecord& record, bool& written);
  bool completeCase(const CaseLayout& layout, const CaseRecord& record, bool& complete);

  void refused(const CaseLayout& layout, const CaseRecord& record, const std::vector<db::ErrorRecord>& errors,
               const std::string& message);
  // An ending on a failure: its line (when it has one) to both logs, and the run learns of it.
  void failed(std::string_view line) {
    if (!line.empty()) log_.bothFailure(line);
    ctx_.noteStepFailure();
  }
  // A stopping error inside the batches: its line to both logs; returns false to stop.
  bool stop(std::string_view line) {
    log_.bothFailure(line);
    return false;
  }
  db::Connection& server() { return ctx_.KVServer().get(); }

  run::RunContext& ctx_;
  run::StepView& view_;
  UploadLog& log_;
  const std::string stamp_;
  UploadErrorLog errorLog_;
  UploadBookkeeping books_;
  UploadStatements statements_;
  PendingCases pending_;
  ElsewhereMerge merge_;
  ChildJJForwarder forwarder_;

  std::int64_t total_ = 0;
  std::int64_t uploaded_ = 0;
  std::int64_t processed_ = 0;
  int progress_ = 0;
  std::string resumeKey_;
  std::vector<std::string> unsentDeletions_;
};

void UploadPass::run() {
  if (!books_.recordDownloadTime()) return failed(" 查询本地数据库出错, 退出数据上传.");
  ctx_.logEmpty();
  host::resolveServerKind(ctx_.host(), ctx_.KVServer(), "KvUp");

  try {
    total_ = pending_.count();
  } catch (const std::exception&) {
    log_.memoFailure("  打开本地数据库出错,退出上传下载!");
    log_.file(" 打开本地数据库出错, 退出数据上传.");
    return failed({});
  }
  log_.memo("  本地数据库已打开!");
  if (total_ == 0) {
    log_.memoNote("没有需要上传的数据!");
    log_.file(" 没有需要上传的数据.");
    books_.stampUploadLevels();
    return;
  }

  // The gauge starts at about one per cent and gains one per visited case, so
  // it is full when the last case has been visited.
  progress_ = static_cast<int>(total_ / 100);
  view_.setProgressMax(static_cast<int>(total_ + total_ / 100));
  view_.setProgress(progress_);
  view_.setProgressVisible(true);
  log_.both("  共有 " + std::to_string(total_) + "条数据需要上传。");
  ctx_.summary().read(total_);
  log_.memo("  数据上传中......");

  if (!books_.openTransferStatus(total_)) return failed("  上传数据到服务器出错,退出上传.");
  if (!sendBatches()) return failed({});
  books_.finish(uploaded_, total_, unsentDeletions_);
  if (uploaded_ != total_) ctx_.noteStepFailure();
}

bool UploadPass::sendBatches() {
  for (;;) {
    CaseBatch batch;
    try {
      batch = pending_.nextBatch(resumeKey_);
    } catch (const std::exception&) {
      return stop("  打开本地数据库出错,退出上传下载!");
    }
    if (batch.cases.empty()) return true;
    for (auto& record : batch.cases)
      if (!sendCase(*batch.layout, record)) return false;
  }
}

bool UploadPass::sendCase(const CaseLayout& layout, CaseRecord& record) {
  view_.processMessages();

  const bool elsewhere = trimmedRight(record[layout.elsewhere]) == localdb::ElsewhereSet;
  if (elsewhere && trimmedRight(record[layout.flag]) == localdb::uploadflag::NotMarked &&
      trimmedRight(record[layout.cardKind]) == kElsewhereCardKind) {
    // A failed merge ends the upload: sending the unmerged record would
    // overwrite the server's details of this child.
    try {
      if (merge_.MergeElsewhereCase(layout, record)) record = pending_.reread(layout, record[layout.id]);
    } catch (const std::exception&) {
      return false;
    }
  }

  bool written = false;
  if (!writeCase(layout, record, written)) return false;
  bool complete = false;
  if (written && !completeCase(layout, record, complete)) return false;
  // A deletion that did not reach the server keeps its flag "1", so the final
  // bookkeeping leaves it pending instead of retiring it with "9".
  if (!complete && trimmedRight(record[layout.status]) == localdb::status::Deleted) unsentDeletions_.push_back(record[layout.id]);

  resumeKey_ = record[layout.id];
  ++processed_;
  view_.setCountTip(std::to_string(processed_) + "/" + std::to_string(total_));
  view_.processMessages();
  view_.setProgress(++progress_);
  return true;
}

bool UploadPass::writeCase(const CaseLayout& layout, const CaseRecord& record, bool& written) {
  const std::string& id = record[layout.id];
  std::string statement;
  if (trimmedRight(record[layout.status]) == localdb::status::WriteWhole) {
    try {
      server().execute(UploadStatements::deleteStatement(id));
    } catch (const std::exception& e) {
      UploadFailure f = classifyDeleteFailure(errorListOf(e));
      if (f.kind == UploadFailure::Kind::Stop) return stop(f.line);
    }
    statement = statements_.insertStatement(layout, record);
  } else {
    const bool restricted = trimmedRight(record[layout.area]) == localdb::areaclass::Restricted &&
                            trimmedRight(record[layout.elsewhere]) == localdb::ElsewhereSet;
    statement = statements_.updateStatement(layout, record, restricted);
  }

  std::int64_t rows = 0;
  try {
    rows = server().execute(statement);
    if (rows == 0) rows = server().execute(statements_.insertStatement(layout, record));
  } catch (const std::exception& e) {
    auto errors = errorListOf(e);
    UploadFailure f = classifyWriteFailure(errors);
    if (f.kind == UploadFailure::Kind::Stop) return stop(f.line);
    refused(layout, record, errors, e.what());
    return true;
  }
  written = rows > 0;
  return true;
}

bool UploadPass::completeCase(const CaseLayout& layout, const CaseRecord& record, bool& complete) {
  const std::string& id = record[layout.id];
  // The child_jj rows go before the local mark: a case is marked sent only
  // once all of it is on the server, so a failure here leaves it pending.
  switch (forwarder_.ForwardChildJJ(id)) {
    case ChildJJForwarder::Outcome::LocalFailed:
      return false;
    case ChildJJForwarder::Outcome::ServerFailed:
      // A dropped line is already in the log, and the next case stops on it.
      if (!findConnectionFailure(forwarder_.errors())) refused(layout, record, forwarder_.errors(), forwarder_.message());
      return true;
    case ChildJJForwarder::Outcome::Done:
      break;
  }
  ++uploaded_;
  ctx_.summary().written();
  if (!books_.markUploaded(id)) return false;
  complete = true;
  return true;
}

void UploadPass::refused(const CaseLayout& layout, const CaseRecord& record,
                         const std::vector<db::ErrorRecord>& errors, const std::string& message) {
  books_.recordRefusedCase({record[layout.code], record[layout.childName], record[layout.birth]}, errors, message);
  ctx_.summary().failed();
  ctx_.noteStepFailure();
}

// Saves the transfer log and clears the counter however the upload ends,
// also when an error no step catches leaves it.
class EndOfUpload {
 public:
  EndOfUpload(UploadLog& log, run::StepView& view) : log_(log), view_(view) {}
  ~EndOfUpload() {
    try {
      log_.save();
      view_.setCountTip("");
    } catch (...) {
    }
  }
  EndOfUpload(const EndOfUpload&) = delete;
  EndOfUpload& operator=(const EndOfUpload&) = delete;

 private:
  UploadLog& log_;
  run::StepView& view_;
};

}  // namespace

void DirectUpload::run() {
  // Units with short codes do not upload: nothing is written, not even a log.
  if (!ctx_.state.LongUnitCode) return;
  const run::StepRecording recording(ctx_.summary(), run::step::Upload);
  UploadLog log(ctx_);
  EndOfUpload end(log, ctx_.view());
  UploadPass(ctx_, log).run();
}

}  // namespace casesync::upload
