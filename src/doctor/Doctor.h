// runDoctor: every check of `casesync doctor`, in the order a run meets what
// they check — the configuration file, the local database, then, in direct
// mode, the line and each server database the run connects to, or, in
// application-server mode, the application server.
//
// Changes nothing: the configuration file is only read, databases are opened
// read-only where the database allows and sent only SELECTs, no line is
// dialled. Checks that need what an earlier check found missing are left
// out rather than reported twice. One thread.
#pragma once

#include "doctor/CheckReport.h"
#include "doctor/DoctorSetup.h"

namespace casesync::doctor {

CheckReport runDoctor(const DoctorSetup& setup);

}  // namespace casesync::doctor
