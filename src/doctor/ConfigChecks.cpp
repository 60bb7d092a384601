/*
 * Checks the configuration file in the order a run reads it. checkConfiguration finds and opens
 * the file, then runs the checks for encoding, mode and keys, scrambled values, server addresses
 * and numbers, all against one ConfigReading. The connection mode comes from GetSrvConType and
 * decides which keys and numbers are wanted. Addresses are checked only in direct mode.
 * scrambledValueProblem checks the stored form of a scrambled value before it looks at the
 * unscrambled text. The reading is returned for later checks even when some of these checks
 * failed.
 */
#include "doctor/ConfigChecks.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "appserver/SrvConType.h"
#include "config/ConfigError.h"
#include "config/ConfigValueDecoder.h"
#include "config/Scramble.h"
#include "config/Settings.h"
#include "net/CheckServerAddresses.h"
#include "text/AsciiCase.h"
#include "text/Gbk.h"

namespace casesync::doctor {

namespace {

namespace s = config::setting;

constexpr const char* kConfig = "configuration file";

std::string named(const config::Setting& setting) {
  return "[" + std::string(setting.section) + "] " + std::string(setting.key);
}

// A value cannot hold a line break, so this default says "no such key".
constexpr std::string_view kAbsent = "\n";
bool present(const config::ConfigReading& reading, const config::Setting& setting) {
  // A key that is present but empty still counts as present; only the line-break default means the
  // key is missing.
  return reading.readRaw(setting.section, setting.key, kAbsent) != kAbsent;
}

// The whole text must be digits in range: "80x" fails because end stops early, "65536" fails the
// maximum, and a value too large for int fails with result_out_of_range.
bool isWholeNumber(std::string_view text, int minimum, int maximum) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() && value >= minimum &&
         value <= maximum;
}

void checkEncoding(const std::filesystem::path& file, CheckReport& report) {
  std::ifstream in(file, std::ios::binary);
  // The whole file is read as raw bytes so that the GBK check can report the offset of the first
  // bad byte.
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    text::gbkToUtf8(bytes);
    report.ok(kConfig, file.string() + ", readable as GBK");
  } catch (const text::EncodingError& e) {
    report.warn(kConfig, file.string() + ": byte " + std::to_string(e.offset()) + " is not GBK text",
                "save the file in the GBK code page (936); values with such bytes read damaged");
  }
}

void checkMode(bool appServerMode, const config::ConfigReading& reading, CheckReport& report) {
  report.ok("connection mode", appServerMode ? "application server ([AppServer] SrvConType or [Area] Code)"
                                             : "direct to the server databases");
  // What each mode reads that has no useful default.
  std::vector<config::Setting> wanted;
  // In application-server mode only the address and port have no useful default.
  if (appServerMode) {
    wanted = {s::ServerAddr, s::ServerPort};
  } else {
    wanted = {s::KvUpDataSource, s::KvSqlDataDataSource, s::KvSqlDataInitialCatalog, s::KvDownInitialCatalog};
  }
  std::string missing;
  for (const config::Setting& setting : wanted)
    if (!present(reading, setting)) missing += (missing.empty() ? "" : ", ") + named(setting);
  if (missing.empty())
    report.ok("configuration keys", "every key a run of this mode reads is present");
  else
    report.warn("configuration keys", "missing, so read as their defaults: " + missing,
                "add them as the host's connection-property settings write them");
}

void checkScrambled(const config::ConfigReading& reading, CheckReport& report) {
  const std::string decision = reading.readRaw(s::KvUpDataSourceForDecision);
  // A plain configuration holds no scrambled values, so none are checked.
  if (config::isPlainConfiguration(decision)) {
    report.ok("scrambled values", "the configuration is plain ([KvUp] Data Source is a dotted address)");
    return;
  }
  int decoded = 0;
  bool allGood = true;
  for (const config::Setting& setting :
       {s::KvUpUserId, s::KvUpPassWord, s::KvUpDataSource, s::KvUpPort, s::DialPhone, s::AppServerToken}) {
    const std::string stored = reading.readRaw(setting);
    if (stored.empty()) continue;
    std::string problem = scrambledValueProblem(stored);
    // The port must also unscramble to a whole number from 1 to 65535. The setting is matched by
    // section and key, because only the port gets this test.
    if (problem.empty() && setting.key == s::KvUpPort.key && setting.section == s::KvUpPort.section &&
        !isWholeNumber(config::ScrambleText(stored, config::ScrambleMode::Unscramble), 1, 65535))
      problem = "it unscrambles to something that is not a port number";
    if (problem.empty()) {
      ++decoded;
      continue;
    }
    allGood = false;
    report.fail("scrambled value " + named(setting), "the stored value does not unscramble: " + problem,
                "store it as `casesync scramble VALUE` prints it; a configuration meant to be plain gives "
                "[KvUp] Data Source as a dotted IPv4 address");
  }
  // The OK summary appears only when no value failed. For example, four non-empty values that all
  // pass give "4 value(s) unscramble".
  if (allGood)
    report.ok("scrambled values", "the configuration is scrambled; " + std::to_string(decoded) + " value(s) unscramble");
}

void checkAddresses(const DoctorSetup& setup, const config::ConfigReading& reading, CheckReport& report) {
  // CheckServerAddresses is reused as it is; its message boxes get their default answer, and this
  // check reports the result in its own lines.
  UnshownDialogs dialogs;
  if (net::CheckServerAddresses(setup.configFile, dialogs, setup.identity)) {
    report.ok("server addresses", "neither the upload nor the download database is this computer's own");
    return;
  }
  // Initial Catalogs are compared in ASCII upper case. For example, [KvSQLData] "kv" with [KvUp]
  // "KV" and [KvDown] "Kv" gives "[KvUp] or [KvDown]".
  const auto upper = [&](const config::Setting& setting) { return text::toUpperAscii(reading.readRaw(setting)); };
  const std::string local = upper(s::KvSqlDataInitialCatalog);
  std::string which;
  if (local == upper(s::KvUpInitialCatalog)) which = "[KvUp]";
  if (local == upper(s::KvDownInitialCatalog)) which += which.empty() ? "[KvDown]" : " or [KvDown]";
  report.fail("server addresses",
              which + " names this computer's own local database (same Initial Catalog as [KvSQLData] at a local "
                      "address); the window would hide its Connect button",
              "set " + which + " Data Source to the upper-level server's address, or correct [KvSQLData]");
}

void checkNumbers(bool appServerMode, const config::ConfigReading& reading, CheckReport& report) {
  std::vector<std::string> problems;
  // A ConfigError's message becomes the problem text. A value that reads but lies above maximum is
  // reported here.
  const auto number = [&](const config::Setting& setting, int minimum, int maximum) {
    try {
      const int value = reading.readNumber(setting, minimum);
      if (value > maximum) problems.push_back(named(setting) + " is above " + std::to_string(maximum));
    } catch (const config::ConfigError& e) {
      problems.push_back(e.what());
    }
  };
  if (appServerMode) {
    number(s::ServerPort, 1, 65535);
  } else {
    number(s::MaxCount, 1, std::numeric_limits<int>::max());
    // A plain port; a scrambled one was checked with the scrambled values.
    const std::string port = reading.readRaw(s::KvUpPort);
    // Only a plain configuration's port is tested here; a scrambled port was already tested in
    // checkScrambled.
    if (!port.empty() && config::isPlainConfiguration(reading.readRaw(s::KvUpDataSourceForDecision)) &&
        !isWholeNumber(port, 1, 65535))
      problems.push_back("[KvUp] Port \"" + port + "\" is not a port number");
  }
  if (problems.empty()) {
    report.ok("numbers", appServerMode ? "ServerPort is a port number" : "MaxCount and Port are valid");
  } else {
    // Each problem gets its own FAIL line.
    for (const std::string& problem : problems)
      report.fail("numbers", problem, "write a whole number in range; the run stops at this value");
  }
  const std::string downType = reading.ReadConfigString(s::DownType);
  // Only the exact texts "0" and "1" pass; "01" or " 1" warn.
  if (downType != "0" && downType != "1")
    report.warn("numbers", "[AppServer] DownType \"" + downType + "\" is neither 0 nor 1; it reads as 0",
                "write 0 (exact unit code) or 1 (first eight characters)");
  const std::string lookBack = reading.ReadConfigString(s::DownLookBack);
  // A missing DownLookBack is fine because it takes its default. A present one must be a whole
  // number of minutes, 0 or more, so an empty value warns.
  if (present(reading, s::DownLookBack) && !isWholeNumber(lookBack, 0, std::numeric_limits<int>::max()))
    report.warn("numbers", "[AppServer] DownLookBack \"" + lookBack + "\" is not a number of minutes; it reads as " +
                               std::string(s::DownLookBack.defaultValue),
                "write whole minutes, 0 or more");
}

}  // namespace

std::string scrambledValueProblem(std::string_view stored) {
  // The stored form: a key byte 33-110, the body, three decimal digits.
  constexpr int kFirstKey = 33, kLastKey = 110;
  constexpr std::size_t kDigits = 3;
  // The shortest form is five characters: the key byte, one body character and three digits.
  if (stored.size() <= 1 + kDigits) return "it is too short to hold a scrambled value";
  const auto key = static_cast<unsigned char>(stored.front());
  if (key < kFirstKey || key > kLastKey) return "its first character is no key the scrambling uses";
  // The cheap checks on form come first; the text is unscrambled only once the form fits.
  for (char c : stored.substr(stored.size() - kDigits))
    if (c < '0' || c > '9') return "it does not end in three digits";
  // The body may hold bytes above 0x7f, so GBK bytes pass here; only blanks and control bytes are
  // refused.
  for (char c : stored.substr(1, stored.size() - 1 - kDigits))
    if (static_cast<unsigned char>(c) <= 0x20) return "it holds blanks or control characters";
  const std::string plain = config::ScrambleText(stored, config::ScrambleMode::Unscramble);
  // DEL (0x7f) is refused together with the bytes below 0x20.
  for (char c : plain)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "it unscrambles to control characters";
  try {
    text::gbkToUtf8(plain);
  } catch (const text::EncodingError&) {
    return "it unscrambles to bytes that are not GBK text";
  }
  return {};
}

std::optional<config::ConfigReading> checkConfiguration(const DoctorSetup& setup, CheckReport& report) {
  const std::optional<std::filesystem::path> file = setup.configFile.find();
  if (!file) {
    report.fail(kConfig, "no INI/KVINI.ini (in any letter case) under " + setup.configFile.hostDir().string(),
                "point --host-dir at the host program's folder, or create INI/KVINI.ini there with the host's "
                "connection-property settings");
    return std::nullopt;
  }
  std::optional<config::ConfigReading> reading;
  try {
    reading = setup.configFile.open();
  } catch (const std::exception& e) {
    report.fail(kConfig, std::string("cannot be read: ") + e.what(), "make the file readable by this user");
    return std::nullopt;
  }
  checkEncoding(*file, report);
  // The mode is read through the configuration file rather than the reading, and only the exact
  // text "1" selects application-server mode.
  const bool appServerMode = appserver::GetSrvConType(setup.configFile) == "1";
  checkMode(appServerMode, *reading, report);
  checkScrambled(*reading, report);
  // The window checks the addresses in direct mode only.
  if (!appServerMode) checkAddresses(setup, *reading, report);
  checkNumbers(appServerMode, *reading, report);
  return reading;
}

}  // namespace casesync::doctor
