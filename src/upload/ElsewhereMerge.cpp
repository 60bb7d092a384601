/*
 * Rewrites a local case from the server's copy before its first send. The server row is read by
 * the trimmed id, and the server's registration, family and contact values are gathered as
 * column/value pairs, with the location pair added for one area class. The per-dose details are
 * merged by takeServerDoseDetails, and all pairs go to the local Child row in one update.
 */
#include "upload/ElsewhereMerge.h"

#include <array>
#include <string>
#include <vector>

#include "db/RowEditor.h"
#include "localdb/SqlLiteral.h"
#include "localdb/StatusCodes.h"
#include "localdb/Tables.h"
#include "upload/ElsewhereDoses.h"

namespace casesync::upload {

namespace {

namespace child = localdb::child;

// The registration, family and contact columns the server's copy supplies.
constexpr std::array<std::string_view, 21> kCopiedColumns = {
    child::RegisteredAddress, child::PostalAddress, child::HomePhone,      child::EmailAddress,
    child::Pager,             child::MobilePhone,   child::SmsSubscription, child::SubscriptionTime,
    child::FatherName,        child::FatherEmployer, child::FatherPhone,   child::MotherName,
    child::MotherEmployer,    child::MotherPhone,   child::MotherHB,        child::Insured,
    child::InsuranceStart,    child::InsuranceEnd,  child::InsuranceAmount, child::Contraindication,
    child::Remarks};

// The registering doctor's column goes by two names among hosts.
std::string_view registrarColumn(bool hasUsualName) { return hasUsualName ? child::RegisteringDoctor : "登记医师"; }

const std::string& localText(const CaseLayout& layout, const CaseRecord& record, std::string_view name) {
  return record[layout.require(name)];
}

}  // namespace

bool ElsewhereMerge::MergeElsewhereCase(const CaseLayout& layout, const CaseRecord& record) {
  const std::string& id = record[layout.id];
  auto server = server_.get().query("select * from child where 儿童内码 = " + localdb::SqlLiteral(trimmed(id)));
  if (!server->next()) return false;

  // Each side is checked for the usual name on its own, so the local and server registrar columns
  // may carry different names.
  const std::string_view localRegistrar = registrarColumn(layout.find(child::RegisteringDoctor) >= 0);
  const std::string_view serverRegistrar = registrarColumn(server->findColumn(child::RegisteringDoctor) >= 0);

  // The dose list and free marks are trimmed because items are matched two bytes at a time, and a
  // leading blank would shift every pair.
  DoseDetails mine{std::string(trimmed(localText(layout, record, child::Vaccinations))),
                   std::string(trimmed(localText(layout, record, child::FreeVaccines))),
                   splitLines(localText(layout, record, child::VaccineBatch)),
                   splitLines(localText(layout, record, child::VaccinatingDoctor)),
                   splitLines(localText(layout, record, child::VaccinationSite)),
                   splitLines(localText(layout, record, localRegistrar))};
  const DoseDetails theirs{std::string(trimmed(server->text(child::Vaccinations))),
                           std::string(trimmed(server->text(child::FreeVaccines))),
                           splitLines(server->text(child::VaccineBatch)),
                           splitLines(server->text(child::VaccinatingDoctor)),
                           splitLines(server->text(child::VaccinationSite)),
                           splitLines(server->text(serverRegistrar))};

  std::vector<std::string> columns;
  std::vector<db::Value> values;
  // Each column name and its value are pushed together, so columns[k] always names values[k].
  auto takeFromServer = [&](std::string_view name) {
    columns.emplace_back(name);
    values.push_back(server->value(name));
  };
  for (std::string_view name : kCopiedColumns) takeFromServer(name);
  // Trailing padding is ignored when the area class is matched.
  if (trimmedRight(record[layout.area]) == localdb::areaclass::TakeServerLocation) {
    takeFromServer(child::OriginalLocation);
    takeFromServer(child::CurrentLocation);
  }

  takeServerDoseDetails(mine, theirs);
  for (std::string_view name : {child::VaccineBatch, child::FreeVaccines, child::VaccinatingDoctor,
                                child::VaccinationSite, localRegistrar})
    columns.emplace_back(name);
  // These values follow the order of the five names above (batch, free marks, doctor, site,
  // registrar); the lists go back as CR LF lines.
  values.insert(values.end(), {db::Value(joinLines(mine.batch)), db::Value(mine.freeMarks),
                               db::Value(joinLines(mine.doctor)), db::Value(joinLines(mine.site)),
                               db::Value(joinLines(mine.registrar))});

  // One statement writes the copied columns and the per-dose details together,
  // so the local record is never left half merged.
  db::updateRow(local_, localdb::table::Child, {std::string(child::Id)}, {db::Value(id)}, columns, values);
  return true;
}

}  // namespace casesync::upload
