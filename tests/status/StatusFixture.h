// What a transfer status window needs around it in a test: a host folder
// with its configuration, a local and a server SQLite database with the
// fixture schema (both recording the statements they get), a fixed clock,
// a recording screen, and a scripted DataTranRemote whose application-server
// dataset holds its edits until they are applied, as a remote dataset does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ConfigHostServices.h"
#include "fixtures/TableRows.h"
#include "status/DataTransfer.h"
#include "support/RecordingConnection.h"
#include "support/TempDir.h"
#include "text/SettableClock.h"

namespace casesync::testing {

// The screen, as the logic last set it.
class RecordingDataTranView final : public status::DataTranView {
 public:
  std::string editTs;
  int checkOk = 0;
  bool queryVisible = true;
  bool printVisible = true;
  bool printEnabled = true;  // the logic must switch it off itself
  std::optional<std::vector<status::DepartmentRecord>> shownRows;  // unset: the grid was never filled
  transfer::CursorShape cursor = transfer::CursorShape::Default;
  std::vector<host::MessageBoxRequest> boxes;
  std::vector<status::QRInfo> previews;
  bool closed = false;

  std::string EditTsText() const override { return editTs; }
  int CheckOkItemIndex() const override { return checkOk; }
  void setQueryVisible(bool visible) override { queryVisible = visible; }
  void setPrintVisible(bool visible) override { printVisible = visible; }
  void setPrintEnabled(bool enabled) override { printEnabled = enabled; }
  void showRows(const std::vector<status::DepartmentRecord>& rows) override { shownRows = rows; }
  void setCursor(transfer::CursorShape shape) override { cursor = shape; }
  void showPrintPreview(const status::QRInfo& report) override { previews.push_back(report); }
  void closeWindow() override { closed = true; }
  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override {
    boxes.push_back(request);
    return request.defaultAnswer;
  }
};

// What the scripted remote answers, and the calls it saw in order.
struct RemoteScript {
  std::string mode = "0";
  bool linkUp = true;
  bool appServerReachable = true;
  bool applyFails = false;  // cdsData refuses the first edited row
  std::vector<std::string> calls;
};

class StatusFixture {
 public:
  explicit StatusFixture(std::string unitCode = "320102", std::uint8_t rights = 10);
  ~StatusFixture();

  // A reporting unit under the running one, on the server; `days`/`date` unset stay NULL.
  void addServerUnit(const fixtures::Unit& unit) { fixtures::insertServerUnit(server->inner(), unit); }
  // The running unit "320102" in the local and the server Department table,
  // and `count` units below it on the server (codes 32010201, 32010202, …):
  // upload dates spread over the last months, every third upload failed,
  // every seventh unit never uploaded.
  void addCounty(int count);
  // 间隔天数 as the server holds it now.
  std::optional<int> storedDays(std::string_view baseCode);

  std::unique_ptr<status::TFormDataTran> createWindow() { return createWindow(view); }
  // The same on another screen (a real dialog), and with another remote
  // (the shipped one) instead of the scripted one.
  std::unique_ptr<status::TFormDataTran> createWindow(status::DataTranView& screen, status::TFormDataTran::RemoteFactory makeRemote = {});

  // Replaces INI/KVINI.ini (written in GBK); the fixture starts with a
  // [KvDown] server that is the fixture's server database.
  void writeIni(std::string_view utf8);
  // Created and shown.
  std::unique_ptr<status::TFormDataTran> showWindow();
  // Shows a window, enters the choices and clicks the query button.
  std::unique_ptr<status::TFormDataTran> query(int checkOk = 0, std::string editTs = {});

  // 现在编码 of the rows the grid shows, in order.
  std::vector<std::string> shownCodes() const;

  testsupport::TempDir dir{"status"};
  std::unique_ptr<testsupport::RecordingConnection> local;
  std::unique_ptr<testsupport::RecordingConnection> server;
  RecordingDataTranView view;
  text::SettableClock clock{text::LocalDateTime{2024, 6, 1, 9, 30, 15, 0}};
  RemoteScript remote;

 private:
  class Host;
  std::unique_ptr<Host> host_;
};

}  // namespace casesync::testing
