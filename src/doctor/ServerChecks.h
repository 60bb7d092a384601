// ServerChecks: each upper-level database a direct-mode run connects to —
// the download server (KvDown), the upload server (KvUp) and every
// forwarding level the local Rqbz rows enable — resolved from the
// configuration as the host's services resolve it, connected without
// writing, and compared with what the run sends it: Child and child_jj with
// the local columns in name, order and kind (the download inserts whole rows
// without a column list), the location indexes the download names in its
// hints, and the unit's Department row the upload updates. Also the
// connection test's own connection, composed from [KvUp], which proves an
// internet or dial-up line.
//
// Every connection is opened read-only where the database allows and closed
// before the check returns; only SELECTs are sent. One thread.
#pragma once

#include "doctor/CheckReport.h"
#include "doctor/DoctorSetup.h"
#include "doctor/LocalChecks.h"

namespace casesync::doctor {

void checkServers(const DoctorSetup& setup, const LocalFacts& local, CheckReport& report);

// The [KvUp] connection the link-up's connection test composes.
void checkConnectionTest(const DoctorSetup& setup, CheckReport& report);

// Compares a server table's columns with the local ones and reports under
// `subject`: FAIL for another order or other names, WARN for another kind.
void compareColumns(const std::string& subject, const std::vector<db::ColumnInfo>& server,
                    const std::vector<db::ColumnInfo>& local, CheckReport& report);

}  // namespace casesync::doctor
