#include "doctor/Doctor.h"

#include "appserver/SrvConType.h"
#include "doctor/AppServerChecks.h"
#include "doctor/ConfigChecks.h"
#include "doctor/LinkChecks.h"
#include "doctor/LocalChecks.h"
#include "doctor/ServerChecks.h"

namespace casesync::doctor {

CheckReport runDoctor(const DoctorSetup& setup) {
  CheckReport report;
  const std::optional<config::ConfigReading> reading = checkConfiguration(setup, report);
  const LocalFacts local = checkLocalDatabase(setup, report);
  if (!reading) return report;

  if (appserver::GetSrvConType(setup.configFile) == "1") {
    // A run in this mode brings no line up; the application server is its only peer.
    checkAppServer(setup, report);
    return report;
  }
  checkLink(setup, *reading, report);
  if (lineNeedsConnectionTest(*reading)) checkConnectionTest(setup, report);
  checkServers(setup, local, report);
  return report;
}

}  // namespace casesync::doctor
