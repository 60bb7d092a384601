/*
 * Checks the line to the upper level that [DownUptype] FileType selects. checkLink and
 * lineNeedsConnectionTest switch on the same line kind: one reports what bringing the line up
 * needs, and the other tells the caller whether a connection test follows. For a dial-up line, the
 * phone book and phone numbers are checked only when the run dials. For an internet line, the
 * required client program and the decoded server address are checked. Phone numbers are only
 * counted, never written into a line.
 */
#include "doctor/LinkChecks.h"

#include "config/SettingValues.h"
#include "config/Settings.h"
#include "net/NetworkLink.h"
#include "net/NovllForm.h"
#include "platform/RemoteAccessSimulator.h"

namespace casesync::doctor {

namespace {

namespace s = config::setting;

constexpr const char* kLine = "line";

void checkDialUp(const DoctorSetup& setup, const config::ConfigReading& reading, CheckReport& report) {
  // Any value other than exactly "1" leaves the line alone, so the phone book and numbers are not
  // looked at.
  if (reading.ReadConfigString(s::Dial) != "1") {
    report.ok(kLine, "dial-up line, [DialUp] Dial is not 1: the line is left as it is");
    return;
  }
  report.ok(kLine, "dial-up line, dialled by the run");
  const auto book = platform::RemoteAccessSimulator::configured(setup.configFile);
  platform::DialParams entry;
  entry.entryName = net::TNovllForm::kDialEntry;
  // The entry exists when its dial parameters can be read from the configured phone book.
  if (book->getEntryDialParams(entry) == platform::raserror::Success)
    report.ok("phone book", std::string("entry ") + net::TNovllForm::kDialEntry + " exists");
  else
    report.fail("phone book", std::string("no entry ") + net::TNovllForm::kDialEntry + " in " + book->phoneBookFile().string(),
                std::string("add the entry ") + net::TNovllForm::kDialEntry +
                    " to the remote-access phone book ([Platform] PhoneBookFile)");
  int numbers = 0;
  // Empty pieces of the split list are not counted, so a value made only of separators gives zero
  // numbers and a FAIL.
  for (const std::string& number : config::splitPhoneList(reading.readDecoded(s::DialPhone)))
    if (!number.empty()) ++numbers;
  if (numbers > 0)
    report.ok("phone numbers", std::to_string(numbers) + " number(s) to dial in [DialUp] phone");
  else
    report.fail("phone numbers", "[DialUp] phone holds no number (each number must end with \";\")",
                "write the numbers to dial into [DialUp] phone, each followed by \";\"");
}

void checkInternet(const config::ConfigReading& settings, const DoctorSetup& setup, CheckReport& report) {
  report.ok(kLine, "internet line");
  // When no client program is required, no client line is written.
  if (const std::optional<net::ClientProgram> client = net::requiredClientProgram(setup.configFile, settings)) {
    const std::string what = client->vpn ? "VPN client" : "client program";
    if (client->exists)
      report.ok(what, client->path + " exists");
    else
      report.fail(what, (client->path.empty() ? "no program named" : client->path + " does not exist") +
                            std::string(", and [Internet] ClientPrgAuto 1 requires it"),
                  client->vpn ? "install the VPN client (its folder comes from the registry), or set ClientPrgAuto to 0"
                              : "correct [Internet] ClientPrgName, or set ClientPrgAuto to 0");
  }
  // The address is checked after decoding, so a scrambled value that decodes to nothing also
  // fails.
  if (settings.readDecoded(s::KvUpDataSource).empty())
    report.fail("server address", "[KvUp] Data Source is empty once decoded: the link-up refuses the line",
                "give [KvUp] Data Source as the host's connection-property settings write it");
}

}  // namespace

bool lineNeedsConnectionTest(const config::ConfigReading& reading) {
  // A telephone line needs the test only when it is dialled; any other line kind never needs it.
  switch (config::lineKindOf(reading.ReadConfigString(s::FileType))) {
    case config::LineKind::Internet: return true;
    case config::LineKind::Telephone: return reading.ReadConfigString(s::Dial) == "1";
    case config::LineKind::Other: break;
  }
  return false;
}

void checkLink(const DoctorSetup& setup, const config::ConfigReading& reading, CheckReport& report) {
  // Every line kind writes at least one line.
  switch (config::lineKindOf(reading.ReadConfigString(s::FileType))) {
    case config::LineKind::Telephone:
      checkDialUp(setup, reading, report);
      return;
    case config::LineKind::Internet:
      checkInternet(reading, setup, report);
      return;
    case config::LineKind::Other:
      report.ok(kLine, "no line to bring up ([DownUptype] FileType is neither TELPHONE nor INTERNET)");
      return;
  }
}

}  // namespace casesync::doctor
