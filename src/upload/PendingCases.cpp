/*
 * Builds the count and batch queries over the pending-case condition and copies their rows into
 * CaseBatch and CaseRecord values. nextBatch takes a resume key, the last 儿童内码 visited, and
 * returns up to batchSize cases after it in key order; an empty batch is the end of the walk.
 */
#include "upload/PendingCases.h"

#include "localdb/LocalStatements.h"
#include "localdb/SqlLiteral.h"

namespace casesync::upload {

std::string PendingCases::countQuery() {
  return "select count(儿童内码) from Child where " + std::string(localdb::PendingCaseCondition);
}

std::string PendingCases::batchQuery(int batchSize, std::string_view resumeKey) {
  return "select top " + std::to_string(batchSize) + " * from Child where " +
         std::string(localdb::PendingCaseCondition) + "  and 儿童内码>'" + localdb::SqlLiteralBody(resumeKey) + "'" +
         " order by 儿童内码";
}

std::int64_t PendingCases::count() {
  auto cursor = local_.query(countQuery());
  // No row counts as zero pending cases.
  return cursor->next() ? cursor->integer(std::size_t{0}) : 0;
}

CaseBatch PendingCases::nextBatch(std::string_view resumeKey) {
  CaseBatch batch;
  auto cursor = local_.query(batchQuery(batchSize_, resumeKey));
  while (cursor->next()) {
    // The layout comes from the first row, so an empty result leaves the batch without one.
    if (!batch.layout) batch.layout.emplace(cursor->columns());
    batch.cases.push_back(readCaseRecord(*cursor, *batch.layout));
  }
  return batch;
}

CaseRecord PendingCases::reread(const CaseLayout& layout, std::string_view id) {
  auto cursor = local_.query("select * from Child where 儿童内码=" + localdb::SqlLiteral(id));
  if (!cursor->next()) {
    std::string msg = "the case " + std::string(id) + " is no longer in the local Child table";
    throw db::Error(msg, {db::ErrorRecord{"HY000", msg, 0}});
  }
  return readCaseRecord(*cursor, layout);
}

}  // namespace casesync::upload
