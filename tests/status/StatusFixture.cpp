/*
 * Builds the doubles around a status window. A host's server lookups fall back to the fixture's
 * own server connection, and a scripted remote's dataset keeps row edits in memory until
 * applyUpdates writes them to Department. The constructor writes the INI and opens the recording
 * local and server SQLite files. It then creates both schemas, and only after that the Host, which
 * keeps a reference to the server connection. createWindow wires the local connection, the view,
 * the host, the clock and a remote factory into a TFormDataTran, and showWindow and query add
 * FormShow and a dispatched query click on top. The shared RemoteScript records every remote call
 * in order.
 */
#include "status/StatusFixture.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "db/RowEditor.h"
#include "fixtures/Schema.h"
#include "localdb/SqlLiteral.h"
#include "support/SqliteFile.h"
#include "text/Gbk.h"

namespace casesync::testing {

namespace {

constexpr std::string_view kIni =
    "[KvDown]\r\nConnectionString=Provider=SQLite;Data Source=server.db\r\n";

// KVServer gets the fixture's server connection; the window closing "its"
// connection must leave the fixture's open.
class BorrowedConnection final : public testsupport::ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;
  // Closing the borrowed connection leaves the fixture's connection open, so later fixture reads
  // still work.
  void close() noexcept override {}
};

// cdsData as a remote dataset behaves: edits stay on the client until applied.
class HeldEditsDataset final : public status::DepartmentDataset {
 public:
  // Holds references only: the fixture's server connection and script must outlive the dataset.
  HeldEditsDataset(db::Connection& server, RemoteScript& script) : server_(server), script_(script) {}

  // Reopening drops the loaded rows and any edits not yet applied.
  void open(const std::string& command) override {
    script_.calls.push_back("cdsData.open");
    records_.clear();
    edited_.clear();
    const auto cursor = server_.query(command);
    while (cursor->next())
      records_.push_back(status::readDepartmentRecord([&](std::string_view column) { return cursor->value(column); }));
  }
  const std::vector<status::DepartmentRecord>& records() const override { return records_; }
  // .at throws for a row that was not loaded. A row posted twice is listed twice and written
  // twice.
  void postDays(std::size_t row, int days) override {
    records_.at(row).days = days;
    edited_.push_back(row);
  }
  void applyUpdates() override {
    script_.calls.push_back("cdsData.applyUpdates");
    // Throws before any row is written and keeps the pending edits. With no edits it never fails.
    if (script_.applyFails && !edited_.empty()) throw std::runtime_error("记录已被其他用户修改");
    // Each edited row is written by 基本编码. days always has a value here, because postDays set it.
    for (const std::size_t row : edited_)
      db::updateRow(server_, "Department", {"基本编码"}, {records_[row].baseCode}, {"间隔天数"},
                    {*records_[row].days});
    // Edits are forgotten only after every write succeeded.
    edited_.clear();
  }

 private:
  db::Connection& server_;
  RemoteScript& script_;
  std::vector<status::DepartmentRecord> records_;
  std::vector<std::size_t> edited_;
};

// Each link call is logged and answers the scripted flag, and the two closing calls always
// succeed.
class ScriptedRemote final : public status::DataTranRemote {
 public:
  ScriptedRemote(db::Connection& server, RemoteScript& script) : s_(script), cds_(server, script) {}

  std::string GetSrvConType() override { return s_.mode; }
  bool OpenNetworkLink() override { return call("OpenNetworkLink", s_.linkUp); }
  bool CloseNetworkLink() override { return call("CloseNetworkLink", true); }
  bool OpenNetworkLinkApp() override { return call("OpenNetworkLinkApp", s_.linkUp); }
  bool CloseNetworkLinkApp() override { return call("CloseNetworkLinkApp", true); }
  bool ConnectAppSrv() override { return call("ConnectAppSrv", s_.appServerReachable); }
  status::DepartmentDataset& cdsData() override { return cds_; }

 private:
  bool call(const char* name, bool result) {
    s_.calls.emplace_back(name);
    return result;
  }

  RemoteScript& s_;
  HeldEditsDataset cds_;
};

}  // namespace

class StatusFixture::Host final : public host::HostServices {
 public:
  Host(const std::filesystem::path& dir, host::ShareData share, db::Connection& server)
      : config_(dir, std::move(share)), server_(server) {}

  // Configuration decides first. Only if it leaves the connection unconnected is the fixture's
  // server adopted, wrapped so that a close cannot shut it.
  void GetSvrParam(db::ConfiguredConnection& connection, std::string_view kind) override {
    config_.GetSvrParam(connection, kind);
    if (!connection.isConnected()) connection.adopt(std::make_unique<BorrowedConnection>(server_));
  }
  const host::ShareData& GetShareData() const override { return config_.GetShareData(); }
  text::LocalDateTime FormatStrToDate(std::string_view text) const override { return config_.FormatStrToDate(text); }
  text::LocalDateTime FormatStrToTime(std::string_view text) const override { return config_.FormatStrToTime(text); }

 private:
  host::ConfigHostServices config_;
  db::Connection& server_;
};

// The INI is written before anything reads it, and the Host comes last because it needs *server.
StatusFixture::StatusFixture(std::string unitCode, std::uint8_t rights) {
  writeIni(kIni);
  local = std::make_unique<testsupport::RecordingConnection>(testsupport::openSqliteFile(dir.file("local.db")));
  server = std::make_unique<testsupport::RecordingConnection>(testsupport::openSqliteFile(dir.file("server.db")));
  fixtures::createLocalSchema(local->inner());
  fixtures::createServerSchema(server->inner());
  host_ = std::make_unique<Host>(dir.path(), host::ShareData{std::move(unitCode), rights}, *server);
}

StatusFixture::~StatusFixture() = default;

void StatusFixture::addCounty(int count) {
  static const char* const kPlaces[] = {"梅园新村", "新街口", "玄武门", "锁金村", "孝陵卫", "红山", "玄武湖", "后宰门"};
  // The county unit goes into both the local and the server Department table.
  fixtures::insertLocalUnit(local->inner(), fixtures::Unit{"320102", "320102", "玄武区疾病预防控制中心", "玄武疾控", "3", "3201"});
  addServerUnit(fixtures::Unit{"320102", "320102", "玄武区疾病预防控制中心", "玄武疾控", "3", "3201", "2024-05-30", 0,
                               "12/12", "T"});
  // For example, i=3 gives code 32010203, place 玄武门, date 2024-02-10, transfer "43/3" and state F.
  // i=1 gives 2024-04-04, "41/41" and T. Multiples of 7 keep the upload fields unset.
  for (int i = 1; i <= count; ++i) {
    char code[24];
    std::snprintf(code, sizeof code, "320102%02d", i);
    const std::string place = kPlaces[(i - 1) % 8];
    fixtures::Unit unit{code, code, place + "社区卫生服务中心第" + std::to_string(i) + "站", place + std::to_string(i), "4",
                        "320102"};
    if (i % 7 != 0) {
      char date[24];
      // i%4 keeps the month in 02..05, and 1+(3i)%28 keeps the day in 1..28, so every date is
      // valid.
      std::snprintf(date, sizeof date, "2024-%02d-%02d", 5 - (i % 4), 1 + (i * 3) % 28);
      unit.lastUploadDate = date;
      unit.daysSinceUpload = 0;
      unit.transfer = std::to_string(40 + i) + "/" + std::to_string(i % 3 == 0 ? i : 40 + i);
      unit.state = i % 3 == 0 ? "F" : "T";
    }
    addServerUnit(unit);
  }
}

// Throws std::logic_error when the unit has no server row. A NULL count gives nullopt.
std::optional<int> StatusFixture::storedDays(std::string_view baseCode) {
  const auto cursor =
      server->inner().query("select 间隔天数 from Department where 基本编码=" + localdb::SqlLiteral(baseCode));
  if (!cursor->next()) throw std::logic_error("no server unit " + std::string(baseCode));
  if (cursor->isNull(0)) return std::nullopt;
  return static_cast<int>(cursor->integer(0));
}

void StatusFixture::writeIni(std::string_view utf8) {
  std::filesystem::create_directories(dir.path() / "INI");
  // Truncates the file and writes the GBK bytes unchanged, replacing the whole file.
  std::ofstream(dir.path() / "INI" / "KVINI.ini", std::ios::binary | std::ios::trunc) << text::utf8ToGbk(utf8);
}

// The default factory captures the script and the server connection by reference, so the fixture
// must outlive the window.
std::unique_ptr<status::TFormDataTran> StatusFixture::createWindow(status::DataTranView& screen, status::TFormDataTran::RemoteFactory makeRemote) {
  if (!makeRemote) {
    RemoteScript& script = remote;
    db::Connection& serverConnection = *server;
    makeRemote = [&script, &serverConnection](status::TFormDataTran&) {
      return std::make_unique<ScriptedRemote>(serverConnection, script);
    };
  }
  return std::make_unique<status::TFormDataTran>(
      status::TFormDataTran::Context{*local, screen, *host_, clock, dir.path(), std::move(makeRemote)});
}

std::unique_ptr<status::TFormDataTran> StatusFixture::showWindow() {
  auto window = createWindow();
  window->FormShow();
  return window;
}

std::unique_ptr<status::TFormDataTran> StatusFixture::query(int checkOk, std::string editTs) {
  auto window = showWindow();
  view.checkOk = checkOk;
  view.editTs = std::move(editTs);
  window->dispatch([&] { window->BitBtnQueryClick(); });
  return window;
}

// Empty when the grid was never filled.
std::vector<std::string> StatusFixture::shownCodes() const {
  std::vector<std::string> codes;
  if (view.shownRows)
    for (const status::DepartmentRecord& row : *view.shownRows) codes.push_back(row.currentCode);
  return codes;
}

}  // namespace casesync::testing
