// LocalChecks: the local database as a run will use it — it opens, and the
// tables and columns the exchange reads and writes are there. What the later
// checks compare with comes back: the local Child and child_jj columns in
// their stored order, and the forwarding levels the Rqbz rows enable.
//
// Opens the database read-only (a SQLite file that is missing is not
// created) and closes it before returning. One thread.
#pragma once

#include <string>
#include <vector>

#include "db/Connection.h"
#include "doctor/CheckReport.h"
#include "doctor/DoctorSetup.h"

namespace casesync::doctor {

struct LocalFacts {
  bool opened = false;
  std::vector<db::ColumnInfo> child;    // empty when the table is missing
  std::vector<db::ColumnInfo> childJJ;  // empty when the table is missing
  std::vector<std::string> forwardLevels;  // Rqbz keys whose 标志描述 is "010"
};

LocalFacts checkLocalDatabase(const DoctorSetup& setup, CheckReport& report);

}  // namespace casesync::doctor
