/*
 * Builds a throwaway unit in a temp folder: a local SQLite database with the local schema, one
 * server-schema database per level, and an INI/KVINI.ini rewritten whenever a level or the other
 * settings change. ForwardRun puts the window's local connection behind a OneResultConnection and
 * then a FaultyConnection, and hands it a LevelHost. LevelHost resolves each level through the
 * configuration file and, when the world has a fault armed for that key, swaps in a
 * FaultyConnection before the forwarding uses it. The world must outlive its runs, since LevelHost
 * keeps a reference to it.
 */
#include "forward/ForwardWorld.h"

#include <fstream>

#include "db/RowEditor.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "localdb/SqlLiteral.h"
#include "support/SqliteFile.h"
#include "upload/ForwardLevels.h"

namespace casesync::upload::forwardtests {

namespace {

constexpr const char* kUnitCode = "32010201";

// synchronous=OFF skips SQLite's disk syncs to speed the tests; crash durability does not matter
// for temp files.
std::unique_ptr<db::Connection> openFast(const std::filesystem::path& file) {
  auto connection = testsupport::openSqliteFile(file);
  connection->execute("PRAGMA synchronous=OFF");
  return connection;
}

}  // namespace

ForwardWorld::ForwardWorld() {
  local_ = openFast(dir() / "local.db");
  fixtures::createLocalSchema(*local_);
  writeIni();
}

void ForwardWorld::writeIni() {
  std::filesystem::create_directories(dir() / "INI");
  std::ofstream ini(dir() / "INI" / "KVINI.ini", std::ios::binary | std::ios::trunc);
  ini << otherSettings_;
  // trunc rewrites the whole file on each call: other settings first, then one section per level
  // in the order added, an unreachable one naming missing/<key>.db.
  for (const auto& [key, reachable] : iniLevels_)
    ini << "[" << key << "]\r\nConnectionString=Provider=SQLite;Data Source="
        << (reachable ? key + ".db" : "missing/" + key + ".db") << "\r\n";
}

db::Connection& ForwardWorld::addLevel(const std::string& key, const std::string& description,
                                       const std::string& date, const std::string& time, bool reachable) {
  fixtures::insertDateFlag(*local_, {key, description, date, time, ""});
  iniLevels_.emplace_back(key, reachable);
  writeIni();
  // The level's file is created at <key>.db even when unreachable, so level(key) still works and
  // counts 0 rows.
  auto connection = openFast(dir() / (key + ".db"));
  fixtures::createServerSchema(*connection);
  // Adding a key again replaces its connection in levels_ but appends another INI section.
  return *(levels_[key] = std::move(connection));
}

fixtures::GeneratedCase ForwardWorld::makeCase(const std::string& id, const std::string& modified) {
  fixtures::GeneratedCase c = generator_.next();
  c["儿童内码"] = id;
  c["修改日期"] = modified;
  return c;
}

void ForwardWorld::addLocal(const fixtures::GeneratedCase& c) { db::insertRow(*local_, "Child", c.child); }

std::optional<Row> ForwardWorld::caseOn(db::Connection& connection, const std::string& id) {
  auto cursor = connection.query("SELECT * FROM Child WHERE 儿童内码 = " + localdb::SqlLiteral(id));
  if (!cursor->next()) return std::nullopt;
  Row row;
  for (std::size_t i = 0; i < cursor->columnCount(); ++i)
    row[cursor->columns()[i].name] = cursor->isNull(i) ? std::nullopt : std::optional(cursor->text(i));
  return row;
}

std::int64_t ForwardWorld::count(db::Connection& connection, const std::string& sql) {
  auto cursor = connection.query(sql);
  // Precondition: the query returns a row, as SELECT COUNT(*) does; its first column is read as an
  // integer.
  cursor->next();
  return cursor->integer(0);
}

std::pair<std::string, std::string> ForwardWorld::levelTimeOf(const std::string& key) {
  auto cursor = local_->query("SELECT 发生日期, 发生时间 FROM Rqbz WHERE 日期标志 = " + localdb::SqlLiteral(key));
  // A missing Rqbz row gives a pair of empty strings.
  if (!cursor->next()) return {};
  return {cursor->text(0), cursor->text(1)};
}

LevelHost::LevelHost(ForwardWorld& world) : world_(world), config_(world.dir(), host::ShareData{kUnitCode, 0}) {}

void LevelHost::GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) {
  kindsAsked.emplace_back(kind);
  config_.GetSvrParam(connection, kind);
  const auto fault = world_.levelFaults_.find(std::string(kind));
  if (fault == world_.levelFaults_.end()) return;
  // A fresh connection with the same string and timeout is wrapped and armed before adopt, so the
  // faults are in place for the forwarding's first statement.
  auto wrapped = std::make_unique<testsupport::FaultyConnection>(
      db::openConnection(connection.connectionString(), connection.timeout()));
  fault->second(*wrapped);
  connection.adopt(std::move(wrapped));
}

ForwardRun::ForwardRun(ForwardWorld& world, const text::LocalDateTime& now)
    : host_(world), clock_(now), localOneResult_(world.local()), localFaults_(localOneResult_) {
  window_ = std::make_unique<transfer::TFormUpDownChild>(
      transfer::TFormUpDownChild::Context{localFaults_, view_, host_, clock_, world.dir()});
}

void ForwardRun::forward() { LevelForwarding(window_->run()).ForwardToServerLevels(); }

std::vector<std::string> ForwardRun::texts() const {
  std::vector<std::string> out;
  // Lines shorter than 19 bytes are kept whole, so an empty line stays "".
  for (const std::string& line : view_.log()) out.push_back(line.size() >= 19 ? line.substr(19) : line);
  return out;
}

}  // namespace casesync::upload::forwardtests
