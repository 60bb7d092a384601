#include "upload/CaseRecord.h"

#include <array>
#include <cstdlib>

#include "localdb/Tables.h"
#include "text/AsciiCase.h"

namespace casesync::upload {

namespace {

namespace child = localdb::child;

// The vaccination set that a restricted case may change on the server. The
// registering doctor appears under both of its names: the upload has always
// named it 登记医师 while the case table of most hosts (and the elsewhere
// merge) calls it 登记医生; whichever the host's table has takes part.
constexpr std::array<std::string_view, 21> kRestrictedColumns = {
    child::Vaccinations,      child::VaccinationTime1,  child::VaccinationTime2,  child::RegistrationTime1,
    child::RegistrationTime2, child::VaccinationPlace1, child::VaccinationPlace2, child::VaccinationPlace3,
    child::VaccinationPlace4, child::VaccinationMark,   child::UploadTime,        child::VaccinatedElsewhere,
    child::UploadFlag,        child::VaccineBatch,      child::FreeVaccines,      child::VaccinatingDoctor,
    child::VaccinationSite,   "登记医师",               child::RegisteringDoctor, child::VaccinationTime,
    child::Manufacturer};

UploadColumnRole roleOf(std::string_view name) {
  if (text::equalsIgnoringAsciiCase(name, child::UploadTime)) return UploadColumnRole::UploadTime;
  if (text::equalsIgnoringAsciiCase(name, child::Selected)) return UploadColumnRole::Selection;
  if (text::equalsIgnoringAsciiCase(name, child::ServiceUnit)) return UploadColumnRole::ServedBy;
  if (text::equalsIgnoringAsciiCase(name, child::DataStatus)) return UploadColumnRole::Status;
  return UploadColumnRole::Plain;
}

bool isRestricted(std::string_view name) {
  for (auto r : kRestrictedColumns)
    if (text::equalsIgnoringAsciiCase(name, r)) return true;
  return false;
}

// A boolean column arrives as a boolean, a number or a text depending on the
// backend and the host's column type; all of them read the same way here.
bool truthOf(const db::Value& v) {
  if (v.isNull()) return false;
  if (v.isBoolean()) return v.boolean();
  if (v.isInteger()) return v.integer() != 0;
  if (v.isReal()) return v.real() != 0.0;
  std::string t(trimmed(v.text()));
  if (t.empty() || text::equalsIgnoringAsciiCase(t, "false")) return false;
  if (text::equalsIgnoringAsciiCase(t, "true")) return true;
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  return end && *end == '\0' && d != 0.0;
}

}  // namespace

CaseLayout::CaseLayout(const std::vector<db::ColumnInfo>& columns) {
  names_.reserve(columns.size());
  for (const auto& c : columns) {
    names_.push_back(c.name);
    roles_.push_back(roleOf(c.name));
    types_.push_back(c.type);
    restricted_.push_back(isRestricted(c.name));
  }
  id = require(child::Id);
  status = require(child::DataStatus);
  flag = require(child::UploadFlag);
  elsewhere = require(child::VaccinatedElsewhere);
  cardKind = require(child::CardAttribute);
  area = require(child::AreaClass);
  code = require(child::Code);
  childName = require(child::Name);
  birth = require(child::BirthDate);
  selection = find(child::Selected);
}

int CaseLayout::find(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (text::equalsIgnoringAsciiCase(names_[i], name)) return static_cast<int>(i);
  return -1;
}

std::size_t CaseLayout::require(std::string_view name) const {
  int i = find(name);
  if (i < 0) {
    std::string msg = "the local Child table has no column " + std::string(name);
    throw db::Error(msg, {db::ErrorRecord{"42S22", msg, 0}});
  }
  return static_cast<std::size_t>(i);
}

CaseRecord readCaseRecord(const db::Cursor& cursor, const CaseLayout& layout) {
  CaseRecord r;
  r.text.reserve(layout.size());
  r.null.reserve(layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    r.text.push_back(cursor.text(i));
    r.null.push_back(cursor.isNull(i));
  }
  if (layout.selection >= 0) r.selected = truthOf(cursor.value(static_cast<std::size_t>(layout.selection)));
  return r;
}

}  // namespace casesync::upload
