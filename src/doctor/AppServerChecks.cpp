/*
 * Checks the application server the configuration names. It configures a link from the
 * configuration file, opens it, and turns the outcome of the handshake into one OK or FAIL line.
 * After a handshake that succeeds it also compares the server's clock with this computer's. Each
 * failure stops the check at that step, so the clock is asked for only over a link that opened.
 * Configuration errors, unreachable hosts, refused tokens and other refused handshakes each get
 * their own remedy.
 */
#include "doctor/AppServerChecks.h"

#include <cmath>

#include "appserver/DmApp.h"
#include "appserver/LinkErrors.h"
#include "appserver/RemoteMethods.h"
#include "appserver/SocketApp.h"
#include "text/Calendar.h"
#include "text/DateTimeText.h"

namespace casesync::doctor {

namespace {

constexpr const char* kSubject = "application server";
constexpr int kUnauthorised = 401;

void checkClock(const DoctorSetup& setup, appserver::SocketApp& link, CheckReport& report) {
  constexpr const char* subject = "application server clock";
  const std::string serverTime = appserver::GetServerDateTime(link);
  const std::optional<text::LocalDateTime> parsed = text::parseDateTime(serverTime);
  if (!parsed) {
    report.warn(subject, "the server gave no readable time (\"" + serverTime + "\")",
                "check the server's database; the download takes its time window from it");
    return;
  }
  // The serials count days, so their difference times 86400 gives seconds; it is positive when the
  // server is ahead. For example, a difference of 0.01 day is 864 s.
  const double seconds = (text::toDateTimeSerial(*parsed) - text::toDateTimeSerial(setup.clock.now())) * 86400.0;
  // Only the size of the skew matters, rounded to whole seconds: 864.4 s becomes 864 s.
  const auto skew = std::chrono::seconds(std::llround(std::fabs(seconds)));
  const std::string finding = "server time " + serverTime + ", " + std::to_string(skew.count()) + " s from this computer's";
  // The comparison is strict, so a skew of exactly five minutes (300 s) still reports OK.
  if (skew > kClockSkewLimit)
    report.warn(subject, finding, "set both clocks right (NTP); upload stamps and download windows use the server's");
  else
    report.ok(subject, finding);
}

}  // namespace

void checkAppServer(const DoctorSetup& setup, CheckReport& report) {
  appserver::SocketApp link;
  try {
    appserver::configureAppSrvLink(setup.configFile, link);
  } catch (const std::exception& e) {
    report.fail(kSubject, e.what(), "correct [AppServer] ServerAddr, ServerPort and ServerName");
    return;
  }
  // The answer timeout is four times the connect timeout: with the default of 15 s, that is 60 s.
  link.setTimeouts(setup.connectTimeout, setup.connectTimeout * 4);
  const std::string where = link.address() + ":" + std::to_string(link.port()) + " (" + link.serverName() + ")";
  try {
    link.open();
  } catch (const appserver::LinkError& e) {
    report.fail(kSubject, "no answer from " + where + ": " + e.what(),
                "start casesync-appserver there, or correct [AppServer] ServerAddr and ServerPort");
    return;
  } catch (const appserver::RemoteError& e) {
    // Status 401 means the token was refused; any other remote status is reported as a refused
    // handshake.
    if (e.status() == kUnauthorised)
      report.fail(kSubject, where + " refused the unit's token: " + e.what(),
                  "set [AppServer] Token to the token the server was given for this unit");
    else
      report.fail(kSubject, where + " refused the handshake: " + e.what(),
                  "check [AppServer] ServerName against the server's registered name");
    return;
  }
  report.ok(kSubject, where + " answered the handshake and accepted the call (token included, when one is set)");
  // A time the server sends but that cannot be parsed is only a WARN, while an exception thrown
  // while asking for the time is a FAIL on the same subject.
  try {
    checkClock(setup, link, report);
  } catch (const std::exception& e) {
    report.fail("application server clock", std::string("asking the server's time failed: ") + e.what(),
                "check the server's log and its database");
  }
  link.close();
}

}  // namespace casesync::doctor
