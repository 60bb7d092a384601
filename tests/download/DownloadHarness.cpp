/*
 * Builds a private folder per harness, holding local.db, server.db, a ChildDown date flag and an
 * optional INI, and makes it the current folder. It then wires the transfer window over stacked
 * connection wrappers. The local side is recording over fault-injecting over one-result over
 * SQLite. The server side is recording over fault-injecting over SQLite, and the window owns it.
 * Test data is written to the raw connections, so it is neither recorded nor subject to injected
 * failures, while the window's own statements pass through every wrapper.
 */
#include "DownloadHarness.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "db/RowEditor.h"
#include "fixtures/ChildColumns.h"
#include "fixtures/Schema.h"
#include "text/Gbk.h"

namespace casesync::download::tests {

namespace fs = std::filesystem;

// For example, "32010201" gives the pattern "32010201%", counts as long (8 ≥ 8) and pads to
// "3201020100". "3201" pads to "3201000000" and is not long. Codes of 10 or more characters are
// kept as they are.
void setUnit(transfer::TFormUpDownChild& form, const std::string& unitCode) {
  form.run().state.UnitCodePattern = unitCode + "%";
  form.run().state.LongUnitCode = unitCode.size() >= 8;
  form.run().state.PaddedUnitCode = unitCode.size() >= 10 ? unitCode : unitCode + std::string(10 - unitCode.size(), '0');
}

Harness::Harness(const std::string& name, HarnessOptions options) {
  // The process id in the folder name keeps parallel test processes apart.
  dir_ = fs::path(CASESYNC_BINARY_DIR) / "test-tmp" / ("download-" + name + "-" + std::to_string(::getpid()));
  // Clears any leftovers a crashed earlier run left in the folder.
  fs::remove_all(dir_);
  fs::create_directories(dir_ / "INI");
  if (!options.iniText.empty()) std::ofstream(dir_ / "INI" / "KVINI.ini", std::ios::binary) << options.iniText;
  previousDir_ = fs::current_path();
  fs::current_path(dir_);

  localReal_ = db::openConnection("Provider=SQLite;Data Source=" + (dir_ / "local.db").string());
  serverReal_ = db::openConnection("Provider=SQLite;Data Source=" + (dir_ / "server.db").string());
  fixtures::createLocalSchema(*localReal_);
  fixtures::ServerSchemaOptions schema;
  schema.positionIndexes = options.serverIndexes;
  fixtures::createServerSchema(*serverReal_, schema);
  // The stored ChildDown flag, with 最新下载 0, matches the LastDownTime set at the end of the
  // constructor. Tests then read whether a run advanced it.
  db::insertRow(*localReal_, "Rqbz", std::vector<std::string>{"日期标志", "发生日期", "发生时间", "最新下载"},
                std::vector<db::Value>{"ChildDown", "2024-03-05", "14:07:09.250", "0"});

  // The host's connection allows one open result at a time.
  localOneResult_ = std::make_unique<testsupport::OneResultConnection>(*localReal_);
  localFaulty_ = std::make_unique<testsupport::FaultyConnection>(*localOneResult_);
  localRecording_ = std::make_unique<testsupport::RecordingConnection>(*localFaulty_);
  auto serverFaulty = std::make_unique<testsupport::FaultyConnection>(*serverReal_);
  serverFaulty_ = serverFaulty.get();
  // The window takes ownership of the server chain. The raw pointers kept for the tests stay valid
  // only while form_ lives.
  auto serverRecording = std::make_unique<testsupport::RecordingConnection>(std::move(serverFaulty));
  serverRecording_ = serverRecording.get();

  host_ = std::make_unique<testsupport::FixedHost>(options.unitCode);
  form_ = std::make_unique<transfer::TFormUpDownChild>(transfer::TFormUpDownChild::Context{*localRecording_, view_, *host_, clock_, dir_});
  form_->run().KVServer().adopt(std::move(serverRecording));
  setUnit(*form_, options.unitCode);
  form_->run().state.UploadAllowed = true;
  form_->run().state.LastDownTime = text::LocalDateTime{2024, 3, 5, 14, 7, 9, 250};
}

Harness::~Harness() {
  // The window goes first, because it owns the server wrappers and holds references to the local
  // ones. The local wrappers then go from outermost to innermost, ahead of the connections they
  // wrap.
  form_.reset();
  localRecording_.reset();
  localFaulty_.reset();
  localOneResult_.reset();
  localReal_.reset();
  serverReal_.reset();
  // Error codes are used, so a folder that cannot be restored or removed never throws from the
  // destructor.
  std::error_code ignored;
  fs::current_path(previousDir_, ignored);
  fs::remove_all(dir_, ignored);
}

void Harness::putServerCase(const fixtures::GeneratedCase& c) {
  db::insertRow(*serverReal_, "Child", c.child);
  for (const auto& jj : c.childJJ) db::insertRow(*serverReal_, "child_jj", jj);
}

void Harness::putLocalCase(const fixtures::GeneratedCase& c) {
  db::insertRow(*localReal_, "Child", c.child);
  for (const auto& jj : c.childJJ) db::insertRow(*localReal_, "child_jj", jj);
}

std::vector<Row> Harness::rows(db::Connection& connection, const std::string& sql) {
  std::vector<Row> out;
  auto cursor = connection.query(sql);
  while (cursor->next()) {
    Row row;
    // Every value is read as text and keyed by column name. If two result columns share a name,
    // the later one wins.
    for (std::size_t i = 0; i < cursor->columnCount(); ++i) row[cursor->columns()[i].name] = cursor->text(i);
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<std::string> Harness::transferLog() const {
  std::ifstream in(dir_ / "LogDataTrans.log", std::ios::binary);
  if (!in) return {};
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The log is written in GBK and converted here before splitting.
  const std::string text = text::gbkToUtf8(bytes.str());
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits on CRLF. "a\r\nb" gives {"a","b"}, and "a\r\n" gives just {"a"}, because a trailing
  // break adds no empty line.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace casesync::download::tests
