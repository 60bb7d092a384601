/*
 * Writes the upload's bookkeeping: date flags and case flags through the run context's local
 * statements, the unit's Department row through KVServer, and refused cases into the error log and
 * both message logs. finish appends to the 传输情况 value that openTransferStatus wrote, so the two
 * belong to one run in that order; finish also calls stampUploadLevels. Failed local statements
 * either return false or mark the run through noteStepFailure, while failed server statements only
 * return false.
 */
#include "upload/UploadBookkeeping.h"

#include <algorithm>

#include "localdb/SqlLiteral.h"
#include "text/DateTimeText.h"
#include "text/Gbk.h"
#include "run/RunContext.h"
#include "upload/UploadErrorLog.h"
#include "upload/UploadLog.h"

namespace casesync::upload {

using localdb::SqlLiteral;
using localdb::SqlLiteralBody;

UploadBookkeeping::UploadBookkeeping(run::RunContext& ctx, UploadLog& log, UploadErrorLog& errorLog,
                                     std::string uploadStamp)
    : ctx_(ctx), log_(log), errorLog_(errorLog), stamp_(std::move(uploadStamp)) {}

std::string UploadBookkeeping::unitCondition() const {
  return " where 基本编码='" + SqlLiteralBody(ctx_.unitCode()) + "'";
}

bool UploadBookkeeping::recordDownloadTime() {
  // The trailing blank after the date is what hosts have always stored here.
  const auto& t = ctx_.state.ServerTime;
  return ctx_.ExecLocalSql("Update Rqbz set 发生日期='" + text::formatDateTime("YYYY-MM-DD ", t) + "'" +
                               ",发生时间='" + text::formatDateTime("HH:NN:SS.zzz", t) + "'" +
                               " where 日期标志='ChildDown'");
}

bool UploadBookkeeping::openTransferStatus(std::int64_t total) {
  std::string sql = "Update Department set 对接时间='" +
                    text::formatDateTime("YYYY-MM-DD", ctx_.clock().now()) + "'" +
                    ",传输情况=" + std::to_string(total) + ",状态='F'" + unitCondition();
  return ExecServerSql(sql);
}

std::string UploadBookkeeping::markStatement(std::string_view id) {
  return "update Child set 上传标志='1',数据状态='F' where  儿童内码='" + SqlLiteralBody(id) + "'" +
         " and 数据状态<>'D'";
}

bool UploadBookkeeping::markUploaded(std::string_view id) {
  if (ctx_.ExecLocalSql(markStatement(id))) return true;
  log_.memoFailure("  更新本地数据出错或网络中断,退出上传.");
  return false;
}

void UploadBookkeeping::recordRefusedCase(const RefusedCase& c, const std::vector<db::ErrorRecord>& errors,
                                          std::string_view message) {
  const std::string sep = "    ";
  const std::string blanks(stamp_.size(), ' ');
  // Line one holds the stamp, the code padded to 18 characters, the name padded to 10 and the
  // birth date, four blanks apart; line two starts with blanks as wide as the stamp.
  std::string line1 = stamp_ + sep + text::PadRight(c.code, " ", 18) + sep + text::PadRight(c.name, " ", 10) + sep +
                      c.birthDate;
  std::string line2 = blanks + "    SERVER ";
  if (errors.empty()) {
    line2 += " 错误描述:" + std::string(message);
  } else {
    const auto& first = errors.front();
    line2 += "SQLState:" + first.sqlState + " 错误描述:" + first.description +
             " NativeError:" + std::to_string(first.nativeError);
  }
  bool written = errorLog_.append(line1);
  // The second line is written even when the first failed, and written stays true only when both
  // went in.
  written = errorLog_.append(line2) && written;
  log_.fileLine(std::move(line1));
  log_.fileLine(std::move(line2));

  log_.bothFailure("  当前儿童编码:" + c.code + "出生日期:" + c.birthDate + "上传出错");
  std::string pointer = "    详细出错原因请查看" + errorLog_.displayName();
  log_.memoNote(pointer);
  // The pointer goes to the transfer log only when the server gave error records.
  if (!errors.empty()) log_.fileLine(pointer);

  // Said once per upload: the entries are lost, the upload itself goes on.
  if (!written && !errorLogFailureShown_) {
    errorLogFailureShown_ = true;
    log_.both("  无法写入" + errorLog_.displayName() + ",出错记录未能保存,继续上传.");
  }
}

std::string UploadBookkeeping::deletionsDoneStatement(const std::vector<std::string>& unsentDeletions) {
  std::string sql = "update Child set 上传标志='9' where 数据状态='D'";
  // With nothing unsent, no not-in clause is added and every 'D' case gets flag '9'.
  if (unsentDeletions.empty()) return sql;
  sql += " and 儿童内码 not in (";
  for (const auto& id : unsentDeletions) sql += SqlLiteral(id) + ",";
  // The comma after the last literal is overwritten by the closing parenthesis.
  sql.back() = ')';
  return sql;
}

void UploadBookkeeping::finish(std::int64_t uploaded, std::int64_t total,
                               const std::vector<std::string>& unsentDeletions) {
  // The status is 'T' only when the uploaded count equals the total; the result of the server
  // statement is not checked.
  const char* status = uploaded == total ? "T" : "F";
  ExecServerSql("Update Department set 传输情况=传输情况+'/" + std::to_string(uploaded) + "'" + ",状态='" + status +
                "'" + unitCondition());
  // Not retired, the deletions go up again next run: nothing is lost, but
  // the run did not end clean.
  if (!ctx_.ExecLocalSql(deletionsDoneStatement(unsentDeletions))) ctx_.noteStepFailure();
  log_.memo("  " + std::to_string(uploaded) + "条数据上传成功！");
  stampUploadLevels();
}

void UploadBookkeeping::stampUploadLevels() {
  // The first 10 characters of the stamp are the date and the 12 from position 11 the time, as in
  // "YYYY-MM-DD HH:NN:SS.zzz"; the min keeps substr from throwing when the stamp is shorter than
  // 11 characters.
  const bool stamped = ctx_.ExecLocalSql("UPDATE rqbz SET 发生日期='" + SqlLiteralBody(stamp_.substr(0, 10)) + "',发生时间='" +
                       SqlLiteralBody(stamp_.substr(std::min<std::size_t>(11, stamp_.size()), 12)) +
                       "' WHERE 标志描述='110'");
  // The levels keep their older stamp; the run did not end clean.
  if (!stamped) ctx_.noteStepFailure();
}

bool UploadBookkeeping::ExecServerSql(std::string_view sql) {
  try {
    ctx_.KVServer().get().execute(sql);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace casesync::upload
