// TFormDataTran: the logic of the transfer status window. It lists the
// running unit and every unit below it from the upper-level server's
// Department table — when each last uploaded, how many days ago, what the
// upload reported and whether it succeeded — brings each unit's day count up
// to date on the server before filtering on it, and prints the list.
//
// It talks to its screen through DataTranView, reads the time from a Clock,
// and reaches the application server and the network link through
// DataTranRemote, so the same logic runs under Qt, on the console and in
// tests.
//
// Ownership: the window borrows the host's local connection (QTemp), the
// view, the host services and the clock, which must outlive it; it owns
// KVServer with QData and its DataTranRemote (AppSocket, cdsData).
// Everything runs on the user-interface thread.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/ConfiguredConnection.h"
#include "db/Connection.h"
#include "host/HostServices.h"
#include "status/DataTranRemote.h"
#include "status/DataTranView.h"
#include "status/DepartmentDataset.h"
#include "status/ServerDepartmentQuery.h"
#include "text/Clock.h"

namespace casesync::status {

class TFormDataTran {
 public:
  static constexpr const char* kCaption = "数据上传信息";
  static constexpr const char* kLinkFailed = "与服务器的连接失败！";
  static constexpr const char* kThresholdRefused = "传输间隔天数只能填写整数！";
  // Caption of the box that shows an error no handler caught.
  static constexpr const char* kErrorCaption = "错误";

  using RemoteFactory = std::function<std::unique_ptr<DataTranRemote>(TFormDataTran&)>;

  struct Context {
    db::Connection& local;          // the host's connection: QTemp
    DataTranView& view;
    host::HostServices& host;
    const text::Clock& clock;
    std::filesystem::path hostDir;  // folder of the host program: INI/KVINI.ini
    RemoteFactory makeRemote;       // the connection module and the network link
  };

  explicit TFormDataTran(Context context);  // runs FormCreate
  ~TFormDataTran();                          // closes KVServer
  TFormDataTran(const TFormDataTran&) = delete;
  TFormDataTran& operator=(const TFormDataTran&) = delete;

  // --- lifecycle and event handlers -------------------------------------
  void FormCreate();
  void FormShow();
  void BitBtnQueryClick();
  void BitBtnPrintClick();
  void BitBtnCloseClick();

  // Runs one button handler the way the window's message loop does: an
  // error the handler lets through ends it where it was raised and is shown
  // in the standard error box. The cursor is set back, since an hourglass
  // left behind would outlive the query it stood for.
  template <class Handler>
  void dispatch(Handler&& handler);

  // --- state ---------------------------------------------------------------
  std::string ConnectMode;
  std::string CurrentUnitCode;

  db::ConfiguredConnection& KVServer() { return kvServer_; }
  DataTranRemote& remote() { return *remote_; }
  DataTranView& view() { return ctx_.view; }
  host::HostServices& host() { return ctx_.host; }
  const text::Clock& clock() const { return ctx_.clock; }
  const std::filesystem::path& hostDir() const { return ctx_.hostDir; }
  const host::ShareData& shareData() const { return *shareData_; }

  // The rows DSData held after the last query that completed: what the grid
  // shows and what the report prints, in either mode.
  const std::vector<DepartmentRecord>& rows() const { return rows_; }

 private:
  void showError(const std::string& text);
  // Step 5: brings 间隔天数 of every listed unit up to date on the server.
  void refreshDays(const std::string& command);

  Context ctx_;
  const host::ShareData* shareData_ = nullptr;
  db::ConfiguredConnection kvServer_;
  ServerDepartmentQuery qData_{kvServer_};
  std::unique_ptr<DataTranRemote> remote_;
  DepartmentDataset* dsData_ = &qData_;
  std::vector<DepartmentRecord> rows_;
};

template <class Handler>
void TFormDataTran::dispatch(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& e) {
    showError(e.what());
  } catch (...) {
    showError("unknown error");
  }
}

}  // namespace casesync::status
