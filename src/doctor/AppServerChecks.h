// AppServerChecks: the application server of application-server mode — it
// answers the handshake at the configured address, port and server name, it
// accepts the unit's token, and its clock is near this computer's (the
// download's time window is the server's time, the upload's stamps too).
//
// Uses the link as the run configures it; opens it for the check and closes
// it again. Asks the server for its time only, which changes nothing. One
// thread.
#pragma once

#include <chrono>

#include "doctor/CheckReport.h"
#include "doctor/DoctorSetup.h"

namespace casesync::doctor {

// More than this between the server's clock and ours is worth a warning.
inline constexpr std::chrono::minutes kClockSkewLimit{5};

void checkAppServer(const DoctorSetup& setup, CheckReport& report);

}  // namespace casesync::doctor
