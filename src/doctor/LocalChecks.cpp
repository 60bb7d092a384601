/*
 * Opens the local database read-only and checks that every table and column the exchange's
 * statements name is there. It fills LocalFacts for the server checks: whether the database
 * opened, the Child and child_jj columns, and the keys of enabled forward levels. If the database
 * cannot be opened, one FAIL is reported and the facts stay at their defaults. Missing tables or
 * columns are reported one FAIL line per table. The OK summary line appears only when nothing is
 * missing.
 */
#include "doctor/LocalChecks.h"

#include "localdb/LocalStatements.h"
#include "localdb/StatusCodes.h"
#include "localdb/Tables.h"
#include "text/AsciiCase.h"
#include "text/Blanks.h"

namespace casesync::doctor {

namespace {

namespace t = localdb::table;

struct TableNeed {
  std::string_view table;
  std::vector<std::string_view> columns;
};

// The columns the exchange's statements name; every other Child and child_jj
// column travels inside whole-row copies and is compared with the server's.
const std::vector<TableNeed>& tableNeeds() {
  namespace c = localdb::child;
  namespace r = localdb::rqbz;
  namespace d = localdb::department;
  namespace q = localdb::qtsd;
  namespace y = localdb::ymgl;
  namespace l = localdb::childdownlog;
  // Built once, on the first call, and shared by every later call.
  static const std::vector<TableNeed> needs = {
      {t::Child,
       {c::Id, c::Code, c::DataStatus, c::UploadFlag, c::UploadTime, c::ModifiedDate, c::CurrentLocation,
        c::OriginalLocation, c::VaccinatedElsewhere, c::UniqueCode}},
      {t::ChildJJ, {c::Id}},
      {t::Rqbz, {r::Key, r::Description, r::Date, r::Time, r::LatestDownload}},
      {t::Department, {d::BaseCode, d::CurrentCode}},
      {t::Qtsd, {q::SettingCode, q::Value}},
      {t::Ymgl, {y::VaccineCode, y::VaccineAlias}},
      {t::ChildDownLog,
       {l::UniqueCode, l::ChildId, l::DownloadTime, l::DownloadType, l::OverwroteLocal, l::Shown, l::DataSource,
        l::Remarks}},
  };
  return needs;
}

bool hasColumn(const std::vector<db::ColumnInfo>& columns, std::string_view name) {
  // Column names are compared ignoring ASCII case.
  for (const db::ColumnInfo& column : columns)
    if (text::equalsIgnoringAsciiCase(column.name, name)) return true;
  return false;
}

std::vector<std::string> readForwardLevels(db::Connection& local) {
  std::vector<std::string> keys;
  const std::unique_ptr<db::Cursor> rows = local.query(localdb::SelectEnabledServerLevels);
  // The column positions are looked up by name once, before the rows are read.
  const std::size_t key = rows->column(localdb::rqbz::Key), description = rows->column(localdb::rqbz::Description);
  // Trailing blanks are trimmed from both the description and the key before comparing or storing
  // them.
  while (rows->next())
    if (text::trimmedRight(rows->text(description)) == localdb::dateflag::ForwardLevel)
      keys.push_back(std::string(text::trimmedRight(rows->text(key))));
  return keys;
}

}  // namespace

LocalFacts checkLocalDatabase(const DoctorSetup& setup, CheckReport& report) {
  LocalFacts facts;
  const std::string shown = shownConnection(setup.localConnection);
  std::unique_ptr<db::Connection> local;
  try {
    local = openForReading(setup.localConnection, setup.connectTimeout);
  } catch (const std::exception& e) {
    report.fail("local database", "cannot open " + shown + ": " + e.what(),
                "give the host's database with --local CONNSTR (default: local.db in the host folder)");
    return facts;
  }
  facts.opened = true;
  report.ok("local database", "opened " + shown + " (read-only where the database allows)");

  bool complete = true;
  for (const TableNeed& need : tableNeeds()) {
    std::vector<db::ColumnInfo> columns;
    try {
      columns = local->tableColumns(need.table);
    } catch (const std::exception&) {
    }
    if (columns.empty()) {
      complete = false;
      report.fail("local table " + std::string(need.table), "missing",
                  "the host's database is not the one the exchange expects; check --local, or let the host "
                  "create its tables");
      continue;
    }
    std::string missing;
    for (std::string_view column : need.columns)
      if (!hasColumn(columns, column)) missing += (missing.empty() ? "" : ", ") + std::string(column);
    if (!missing.empty()) {
      complete = false;
      report.fail("local table " + std::string(need.table), "lacks the column(s) " + missing,
                  "add them as the host's current version of the table has them");
    }
    // The columns are recorded even when some needed ones are missing, as long as the table
    // exists.
    if (need.table == t::Child) facts.child = columns;
    if (need.table == t::ChildJJ) facts.childJJ = columns;
  }
  if (complete) report.ok("local tables", "every table and column the exchange uses is there");

  try {
    // If reading the levels fails, forwardLevels stays empty.
    facts.forwardLevels = readForwardLevels(*local);
  } catch (const std::exception&) {
    // A missing Rqbz or column was reported above; there are no levels to look at.
  }
  local->close();
  return facts;
}

}  // namespace casesync::doctor
