// Hierarchy: the three databases of the soak and the host folder around
// them — a unit's local database, its county server (reached for download
// and upload through the host's configuration, directly or through the
// application server) and a further level that the unit forwards to (its
// "010" row in Rqbz names the configuration section of a third database).
//
// Everything lives below one folder, which build() empties first. The
// configuration file is rewritten for each run, because the connection mode
// is a setting the window reads when it is shown. Owns nothing but paths;
// one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace casesync::soak {

enum class Mode { Direct, AppServer };

struct Hierarchy {
  static constexpr const char* kUnit = "32010201";
  static constexpr const char* kLevelKey = "KvSvr_20";  // the city level the unit forwards to
  // Cases the host registers during the soak are numbered from here, clear
  // of the generated ones.
  static constexpr std::int64_t kFirstNewCase = 50'000'001;

  Hierarchy() = default;
  explicit Hierarchy(std::filesystem::path folder) : root(std::move(folder)) {}

  std::filesystem::path root;
  std::string unit = kUnit;
  // Where the county server and the level live when several units share
  // them; empty: beside the unit's local database.
  std::filesystem::path county;
  // [AppServer] DownLookBack for the runs; below 0 the setting is left out.
  int lookBackMinutes = -1;

  std::filesystem::path host() const { return root / "host"; }
  std::filesystem::path localDb() const { return host() / "local.db"; }
  std::filesystem::path serverDb() const { return (county.empty() ? host() : county) / "server.db"; }
  std::filesystem::path levelDb() const { return (county.empty() ? host() : county) / "level.db"; }
  std::filesystem::path logs() const { return root / "logs"; }

  // Local: `cases` pending cases of the unit (letters X and T, and some "D"
  // cases never sent), the date flags, the vaccine table, the unit's row.
  // County server: the unit's Department row and cases/20 cases of the unit
  // that other units uploaded (the first download brings them). Level: empty.
  void build(std::size_t cases, std::uint64_t seed) const;
  // A unit of a county: its folders and its local database only, with
  // `cases` cases waiting for their first upload (X and T) and no
  // forwarding; the county's server is built by the county.
  void buildCountyUnit(std::size_t cases, std::uint64_t seed) const;

  // INI/KVINI.ini for the next run.
  void writeConfig(Mode mode, int appServerPort) const;
};

}  // namespace casesync::soak
