#include "Hierarchy.h"

#include <fstream>
#include <optional>

#include "fixtures/CaseGenerator.h"
#include "fixtures/CaseWriter.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "support/SqliteFile.h"

namespace casesync::soak {

namespace fs = std::filesystem;

namespace {

// The generator's options for the soak's cases. Vaccinated-elsewhere cases
// are left out: their pre-upload merge takes registration columns from the
// server on purpose, which would read as a lost edit to the final check; and
// every child has a sex, which the application-server upload requires.
fixtures::CaseGeneratorOptions caseOptions(std::uint64_t seed, const std::string& unit = Hierarchy::kUnit) {
  fixtures::CaseGeneratorOptions o;
  o.seed = seed;
  o.unitCode = unit;
  o.statusMix = {30, 60, 10, 0};
  o.elsewherePercent = 0;
  o.emptySexPercent = 0;
  return o;
}

}  // namespace

namespace {

void createFolders(const Hierarchy& h) {
  fs::remove_all(h.root);
  fs::create_directories(h.host() / "INI");
  fs::create_directories(h.host() / "txt");
  fs::create_directories(h.logs());
}

void buildLocal(const Hierarchy& h, const fixtures::CaseGeneratorOptions& options, std::size_t cases, bool forwards) {
  auto local = testsupport::openSqliteFile(h.localDb());
  fixtures::createLocalSchema(*local);
  fixtures::insertVaccineTable(*local);
  fixtures::insertDateFlag(*local, {"ChildDown", "儿童个案下载时间", "2000-01-01", "00:00:00.000", "1"});
  fixtures::insertDateFlag(*local, {fixtures::serverLevelKey(30), "110", "2000-01-01", "00:00:00.000", ""});
  if (forwards) fixtures::insertDateFlag(*local, {Hierarchy::kLevelKey, "010", "2000-01-01", "00:00", ""});
  fixtures::insertLocalUnit(*local, {h.unit, fixtures::padUnitCode(h.unit), "红山街道社区卫生服务中心", "红山街道", "4",
                                     "320102"});
  fixtures::insertSetting(*local, "GFHMZ", "");
  fixtures::CaseGenerator generator(options);
  fixtures::insertGeneratedCases(*local, generator, cases);
  // Nothing has reached a server yet: a "D" case among them is one the
  // host deleted before it was ever sent, and is never to be sent.
  local->execute("update Child set 上传标志='0'");
}

}  // namespace

void Hierarchy::buildCountyUnit(std::size_t cases, std::uint64_t seed) const {
  createFolders(*this);
  fixtures::CaseGeneratorOptions o = caseOptions(seed, unit);
  // Children move between the county's units during the soak only.
  o.movedPercent = 0;
  o.statusMix = {35, 65, 0, 0};
  buildLocal(*this, o, cases, false);
}

void Hierarchy::build(std::size_t cases, std::uint64_t seed) const {
  createFolders(*this);
  buildLocal(*this, caseOptions(seed), cases, true);
  {
    auto server = testsupport::openSqliteFile(serverDb());
    fixtures::createServerSchema(*server);
    fixtures::insertServerUnit(*server, {kUnit, fixtures::padUnitCode(kUnit), "红山街道社区卫生服务中心", "红山街道", "4",
                                         "320102", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    fixtures::CaseGeneratorOptions o = caseOptions(seed + 1);
    o.firstSequence = static_cast<std::int64_t>(cases) + 1;
    fixtures::CaseGenerator incoming(o);
    std::size_t left = cases / 20;
    const std::string uploader = fixtures::padUnitCode(o.otherUnitCodes.front());
    fixtures::insertCasesFrom(*server, [&]() -> std::optional<fixtures::GeneratedCase> {
      if (left == 0) return std::nullopt;
      --left;
      auto c = fixtures::serverCopy(incoming.next(), uploader, "2024-06-01 08:00:00.000");
      c["现位置"] = fixtures::padUnitCode(kUnit);
      return c;
    });
  }
  {
    auto level = testsupport::openSqliteFile(levelDb());
    fixtures::createServerSchema(*level);
  }
}

void Hierarchy::writeConfig(Mode mode, int appServerPort) const {
  // As a Windows host leaves the file: CR LF line ends. The server addresses
  // are not this computer's, so the window offers its Connect button; the
  // connection strings lead to the SQLite files beside the local database.
  std::ofstream ini(host() / "INI" / "KVINI.ini", std::ios::binary | std::ios::trunc);
  const auto line = [&ini](const std::string& text) { ini << text << "\r\n"; };
  // A telephone line that is not dialled: the unit is on the county's
  // network, so no run brings a line up or releases one (releasing an
  // unconfigured line waits for the dial-up window's pauses).
  line("[DownUptype]");
  line("FileType=TELPHONE");
  line("[DialUp]");
  line("Dial=0");
  line("[KvSQLData]");
  line("Data Source=127.0.0.1");
  line("Initial Catalog=kvunit");
  for (const char* kind : {"KvUp", "KvDown"}) {
    line(std::string("[") + kind + "]");
    line("Data Source=192.0.2.10");
    line("Initial Catalog=kvcounty");
    line("ConnectionString=Provider=SQLite;Data Source=" + serverDb().string());
  }
  line(std::string("[") + kLevelKey + "]");
  line("Data Source=192.0.2.20");
  line("Initial Catalog=kvcity");
  line("ConnectionString=Provider=SQLite;Data Source=" + levelDb().string());
  line("[AppServer]");
  line(std::string("SrvConType=") + (mode == Mode::AppServer ? "1" : "0"));
  line("ServerAddr=127.0.0.1");
  line("ServerPort=" + std::to_string(appServerPort));
  line("MaxCount=100");
  if (lookBackMinutes >= 0) line("DownLookBack=" + std::to_string(lookBackMinutes));
}

}  // namespace casesync::soak
