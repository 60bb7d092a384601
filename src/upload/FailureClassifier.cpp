/*
 * Maps a server error list to Ignore, Stop or FailedCase for the two kinds of upload statement,
 * judged by the first record's SQLSTATE. errorListOf gets the list from a caught exception, and
 * findConnectionFailure scans all of it.
 */
#include "upload/FailureClassifier.h"

namespace casesync::upload {

namespace {

UploadFailure stop(const char* text, const db::ErrorRecord& first) {
  return {UploadFailure::Kind::Stop, text + first.description};
}

}  // namespace

UploadFailure classifyDeleteFailure(const std::vector<db::ErrorRecord>& errors) {
  // For a delete, any non-empty list ends the upload; only the log text depends on the first
  // record.
  if (errors.empty()) return {UploadFailure::Kind::Ignore, {}};
  const auto& first = errors.front();
  if (db::isConnectionFailure(first.sqlState)) return stop("  无法连接服务器,退出上传,出错描述:", first);
  if (first.sqlState == "S0002") return stop("  服务器不存在Child表,退出上传,出错描述:", first);
  return stop("  上传出错,退出上传,出错描述:", first);
}

UploadFailure classifyWriteFailure(const std::vector<db::ErrorRecord>& errors) {
  if (errors.empty()) return {UploadFailure::Kind::FailedCase, {}};
  const auto& first = errors.front();
  if (db::isConnectionFailure(first.sqlState)) return stop("  无法连接服务器,退出上传,出错描述:", first);
  // This is a prefix test, so "21S01" matches; any other state only fails the case.
  if (first.sqlState.rfind("21", 0) == 0) return stop("  服务器与本地的数据库字段不一致,出错描述:", first);
  return {UploadFailure::Kind::FailedCase, {}};
}

std::vector<db::ErrorRecord> errorListOf(const std::exception& e) {
  if (auto* dbError = dynamic_cast<const db::Error*>(&e)) return dbError->records();
  return {};
}

const db::ErrorRecord* findConnectionFailure(const std::vector<db::ErrorRecord>& errors) {
  // Unlike the classifiers, this scans every record, not just the first.
  for (const auto& e : errors)
    if (db::isConnectionFailure(e.sqlState)) return &e;
  return nullptr;
}

}  // namespace casesync::upload
