/*
 * Builds the two SQLite databases an upload test runs against and the harness that drives one
 * upload over them. UploadWorld moves the process into a temporary folder, creates both schemas,
 * seeds date flags and two server units, and offers helpers that generate cases, insert them and
 * read rows back as text. UploadRun stacks wrappers on fresh connections: the local one gets
 * one-open-result, fault and recording layers, and the server one gets fault and recording layers.
 * It hands these to a TFormUpDownChild window, presets the state that showing the window would
 * compute, and upload() runs DirectUpload once over that window. A world must outlive every run
 * built on it.
 */
#include "upload/UploadWorld.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fixtures/CaseWriter.h"
#include "fixtures/ChildColumns.h"
#include "fixtures/Schema.h"
#include "fixtures/TableRows.h"
#include "localdb/SqlLiteral.h"
#include "support/OneResultConnection.h"
#include "support/SqliteFile.h"
#include "text/DateTimeText.h"
#include "text/Gbk.h"
#include "upload/DirectUpload.h"

namespace casesync::upload::tests {

namespace {

// Backs both date and time conversions of TestHost, so any text parseDateTime cannot read ends the
// call with an exception.
text::LocalDateTime parsedOrThrow(std::string_view text) {
  auto t = text::parseDateTime(text);
  if (!t) throw std::invalid_argument("unreadable date-time text: " + std::string(text));
  return *t;
}

// Reads the whole file as bytes and splits it on CRLF only. Each piece is decoded from GBK, and a
// lone LF stays inside its line. A final CRLF adds no empty last line, because pos then lands past
// the end and the loop stops. A missing or unreadable file gives an empty vector.
std::vector<std::string> fileLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  if (!in) return lines;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string gbk = buffer.str();
  std::size_t pos = 0;
  while (pos < gbk.size()) {
    std::size_t end = gbk.find("\r\n", pos);
    if (end == std::string::npos) end = gbk.size();
    lines.push_back(text::gbkToUtf8(std::string_view(gbk).substr(pos, end - pos)));
    // Skips the two CRLF bytes. When no CRLF was found, end is the size and pos runs past it,
    // which ends the loop.
    pos = end + 2;
  }
  return lines;
}

// Test databases need no protection against power loss; without a disk sync
// per statement the uploads here run in a fraction of the time.
std::unique_ptr<db::Connection> openFast(const std::string& connectionString) {
  auto connection = db::openConnection(connectionString);
  try {
    connection->execute("PRAGMA synchronous=NORMAL");
  } catch (const db::Error&) {
  }
  return connection;
}

// Linear search for the identifier's index in the fixture column list. A list without that column
// is a fixture error and throws logic_error.
std::size_t childJJIdColumn() {
  const auto& defs = fixtures::childJJColumnDefs();
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (defs[i].name == "儿童内码") return i;
  throw std::logic_error("child_jj without 儿童内码");
}

}  // namespace

// Records the kind before the possible throw, so tests can see which kinds were asked even when
// resolution fails. The string it sets may be the unreachable one that UploadRun chose for
// Redial::Fails.
void TestHost::GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) {
  kindsAsked.emplace_back(kind);
  if (kindsUnresolved) throw std::runtime_error("no connection settings for server kind \"" + std::string(kind) + "\"");
  connection.setConnectionString(serverConnectionString);
}

text::LocalDateTime TestHost::FormatStrToDate(std::string_view text) const { return parsedOrThrow(text); }
text::LocalDateTime TestHost::FormatStrToTime(std::string_view text) const { return parsedOrThrow(text); }

// Maps a database file to its SQLite connection string through the test support helper.
Backend sqliteBackend() { return {"SQLite", &testsupport::sqliteConnectionString}; }

UploadWorld::UploadWorld(std::string_view label, Backend backend)
    : dir_(label), backend_(std::move(backend)), previousDir_(std::filesystem::current_path()) {
  // "LogDataTrans.log" lands in the current folder, as it does for the host.
  std::filesystem::current_path(dir());
  // Opened after the folder change, so relative paths the host writes, such as the transfer log,
  // resolve inside the test folder.
  local_ = openFast(backend_.connectionString(localFile()));
  server_ = openFast(backend_.connectionString(serverFile()));
  fixtures::createLocalSchema(*local_);
  fixtures::createServerSchema(*server_);

  // The ChildDown flag starts on an earlier date than the run's server time, so a test can tell
  // whether the upload restamped it.
  fixtures::insertDateFlag(*local_, {"ChildDown", "儿童个案下载时间", "2024-05-31", "09:00:00.000", "1"});
  // Its date, 2024-05-01, is what the stopping tests expect the level flag to still hold after a
  // failed upload.
  fixtures::insertDateFlag(*local_, {fixtures::serverLevelKey(30), "110", "2024-05-01", "08:00:00.000", ""});
  fixtures::insertDateFlag(*local_, {fixtures::serverLevelKey(20), "010", "2024-05-02", "08:00", ""});
  // The tested unit starts at transfer state "7/7" with status "T". Tests that expect the server's
  // Department row left alone compare against these values; the neighbouring unit only checks that
  // the update hits one unit.
  fixtures::insertServerUnit(*server_, {kUnitCode, kPaddedUnitCode, "测试卫生院", "卫生院", "4", "320102",
                                        std::string("2024-05-01"), 33, std::string("7/7"), std::string("T")});
  fixtures::insertServerUnit(*server_, {"32010202", "3201020200", "邻近卫生院", "邻院", "4", "320102",
                                        std::string("2024-05-01"), 33, std::string("9/9"), std::string("T")});
}

// Closes both databases before dir_, the first member declared and so the last destroyed, removes
// the folder. Restoring the folder uses the error_code overload, so a vanished folder cannot make
// the destructor throw.
UploadWorld::~UploadWorld() {
  local_.reset();
  server_.reset();
  std::error_code ec;
  std::filesystem::current_path(previousDir_, ec);
}

fixtures::GeneratedCase UploadWorld::makeCase(const std::string& id, const std::string& letter,
                                              const std::string& flag) {
  // The generator supplies a complete case with child_jj rows. Only the identity, letter, flag and
  // three routing columns are overridden after it.
  fixtures::GeneratedCase c = generator_.next();
  c["儿童内码"] = db::Value(id);
  c["数据状态"] = db::Value(letter);
  c["上传标志"] = db::Value(flag);
  // Plain cases: the tests that want an elsewhere case or a restricted one say so.
  c["异地接种"] = db::Value("0");
  c["免疫卡属性"] = db::Value("");
  c["儿童区域划分"] = db::Value("");
  const std::size_t jjId = childJJIdColumn();
  // Every generated child_jj row is re-keyed to the new identifier, so the rows belong to this
  // case on both sides.
  for (auto& jj : c.childJJ) jj[jjId] = db::Value(id);
  return c;
}

void UploadWorld::addLocal(const fixtures::GeneratedCase& c) { fixtures::insertCase(*local_, c); }

void UploadWorld::addServer(const fixtures::GeneratedCase& c) {
  // The server copy carries the padded unit code and an upload time earlier than kUploadStamp, so
  // a restamped row is distinguishable.
  fixtures::insertCase(*server_, fixtures::serverCopy(c, kPaddedUnitCode, "2024-05-01 08:00:00.000"));
}

// Letters cycle X, T, D by index; D cases always get flag "1", and X and T get "1" on odd indexes
// and "0" on even ones. For example, indexes 0 to 5 give X0, T1, D1, X1, T0, D1. Even indexes are
// also put on the server, and everything is inserted in one bulk call per side.
std::vector<std::string> UploadWorld::addPendingCases(int count) {
  static const char* letters[] = {"X", "T", "D"};
  std::vector<std::string> ids;
  std::vector<fixtures::GeneratedCase> local, server;
  for (int i = 0; i < count; ++i) {
    ids.push_back(std::to_string(10000001 + i));
    auto c = makeCase(ids.back(), letters[i % 3], i % 3 == 2 ? "1" : (i % 2 ? "1" : "0"));
    // Half the cases are on the server already, from an earlier upload.
    if (i % 2 == 0) server.push_back(fixtures::serverCopy(c, kPaddedUnitCode, "2024-05-01 08:00:00.000"));
    local.push_back(std::move(c));
  }
  fixtures::insertCases(*local_, local);
  fixtures::insertCases(*server_, server);
  return ids;
}

// Derives each value from its column kind and seq. For seq 2 that gives Integer 2, Real 2.5,
// Boolean false, DateTime "2024-03-15 09:00:00.000" and Text "<name>'2". The apostrophe in every
// text makes the upload's quoting matter. Months run from 1 to 9, which keeps "2024-0" a valid
// prefix.
std::vector<db::Value> UploadWorld::childJJRow(const std::string& id, int seq) const {
  std::vector<db::Value> row;
  for (const auto& def : fixtures::childJJColumnDefs()) {
    switch (def.kind) {
      case fixtures::ColumnKind::Integer: row.emplace_back(seq); break;
      case fixtures::ColumnKind::Real: row.emplace_back(seq + 0.5); break;
      case fixtures::ColumnKind::Boolean: row.emplace_back(seq % 2 == 1); break;
      case fixtures::ColumnKind::DateTime: row.emplace_back("2024-0" + std::to_string(1 + seq % 9) + "-15 09:00:00.000"); break;
      case fixtures::ColumnKind::Text: row.emplace_back(std::string(def.name) + "'" + std::to_string(seq)); break;
    }
  }
  row[childJJIdColumn()] = db::Value(id);
  return row;
}

// Every column is read as text, and the rows are sorted so a server and local comparison does not
// depend on insertion or scan order.
std::vector<std::vector<std::string>> UploadWorld::childJJRows(db::Connection& connection, const std::string& id) {
  std::vector<std::vector<std::string>> rows;
  auto cursor = connection.query("select * from child_jj where 儿童内码=" + localdb::SqlLiteral(id));
  while (cursor->next()) {
    std::vector<std::string> r;
    for (std::size_t i = 0; i < cursor->columnCount(); ++i) r.push_back(cursor->text(i));
    rows.push_back(std::move(r));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Only the first matching row is read, and no match gives nullopt. The table name is pasted in raw
// while the identifier goes through SqlLiteral.
std::optional<Row> UploadWorld::row(db::Connection& connection, const std::string& table, const std::string& id) {
  auto cursor = connection.query("select * from " + table + " where 儿童内码=" + localdb::SqlLiteral(id));
  if (!cursor->next()) return std::nullopt;
  Row r;
  for (std::size_t i = 0; i < cursor->columnCount(); ++i) r[cursor->columns()[i].name] = cursor->text(i);
  return r;
}

// Returns the first column of the first row, or 0 when the query yields no row.
std::int64_t UploadWorld::count(db::Connection& connection, const std::string& sql) {
  auto cursor = connection.query(sql);
  return cursor->next() ? cursor->integer(std::size_t{0}) : 0;
}

// Gives an empty Row when the unit has no Department row, so a missing row reads as empty strings
// in the checks.
Row UploadWorld::serverDepartment() {
  auto cursor = server_->query(std::string("select * from Department where 基本编码='") + kUnitCode + "'");
  Row r;
  if (cursor->next())
    for (std::size_t i = 0; i < cursor->columnCount(); ++i) r[cursor->columns()[i].name] = cursor->text(i);
  return r;
}

Row UploadWorld::localDateFlag(const std::string& key) {
  auto cursor = local_->query("select * from Rqbz where 日期标志=" + localdb::SqlLiteral(key));
  Row r;
  if (cursor->next())
    for (std::size_t i = 0; i < cursor->columnCount(); ++i) r[cursor->columns()[i].name] = cursor->text(i);
  return r;
}

std::vector<std::string> UploadWorld::transferLogLines() const { return fileLines(dir() / "LogDataTrans.log"); }

std::vector<std::string> UploadWorld::uploadErrorLogLines() const {
  return fileLines(dir() / "txt" / "pyxscxzlog.txt");
}

// Each run opens its own connections to the world's files. A connection that fails in one run
// therefore never reaches the next one.
UploadRun::UploadRun(UploadWorld& world, int maxCount, std::string unitCode, Redial redial) {
  host_.share.unitCode = unitCode;
  host_.serverConnectionString = world.backend().connectionString(world.serverFile());

  // The host's connection allows one open result at a time.
  auto localFaults = std::make_unique<testsupport::FaultyConnection>(
      std::make_unique<testsupport::OneResultConnection>(openFast(world.backend().connectionString(world.localFile()))));
  // The raw pointer stays valid because the recording wrapper, held for the run's lifetime, owns
  // the fault wrapper.
  localFaults_ = localFaults.get();
  // The recorder sits outermost, so it logs every statement, including those the fault layer then
  // fails.
  localStatements_ = std::make_unique<testsupport::RecordingConnection>(std::move(localFaults));

  auto serverFaults = std::make_unique<testsupport::FaultyConnection>(openFast(host_.serverConnectionString));
  serverFaults_ = serverFaults.get();
  serverStatements_ = std::make_unique<testsupport::RecordingConnection>(std::move(serverFaults));
  // The wrappers hold the connection made above; only a reconnect uses the
  // string, and a file in a folder that does not exist cannot be opened.
  if (redial == Redial::Fails)
    host_.serverConnectionString = world.backend().connectionString(world.dir() / "unreachable" / "server.db");

  window_ = std::make_unique<transfer::TFormUpDownChild>(
      transfer::TFormUpDownChild::Context{*localStatements_, view_, host_, clock_, world.dir()});
  // KVServer is given the same string and adopts only a forwarder over the recorder. Dropping a
  // lost connection therefore frees the forwarder while the wrappers and their counts stay
  // readable.
  window_->run().KVServer().setConnectionString(host_.serverConnectionString);
  window_->run().KVServer().adopt(std::make_unique<testsupport::ForwardingConnection>(static_cast<db::Connection&>(*serverStatements_)));

  // What showing the window works out from the unit code and the settings.
  window_->run().state.ServerTime = kServerTime;
  // Measured in GBK bytes; a code shorter than 8 bytes leaves this false, which the
  // short-unit-code test relies on.
  window_->run().state.LongUnitCode = text::gbkLength(unitCode) >= 8;
  // Right-pads with '0' to ten characters, so "32010201" becomes "3201020100", which equals
  // kPaddedUnitCode. Longer codes are kept as they are.
  window_->run().state.PaddedUnitCode = unitCode.size() >= 10 ? unitCode : unitCode + std::string(10 - unitCode.size(), '0');
  window_->run().state.MaxCount = maxCount;
}

// The window refers to the wrappers, view, host and clock, so it is destroyed before any of them.
UploadRun::~UploadRun() { window_.reset(); }

// A fresh DirectUpload is built over the window's run state each call.
void UploadRun::upload() { upload::DirectUpload(window_->run()).run(); }

}  // namespace casesync::upload::tests
