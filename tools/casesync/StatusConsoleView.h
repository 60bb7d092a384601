// StatusConsoleView: the transfer status window's screen on a terminal, for
// `casesync status`. The day threshold and the outcome come from the command
// line; message boxes go to stderr as "[caption] text"; the rows the grid
// would show and the report the preview would show are kept for the command
// to print. Buttons and cursor have no console form.
//
// One thread: the command's.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "status/DataTranView.h"

namespace casesync::cli {

class StatusConsoleView final : public status::DataTranView {
 public:
  StatusConsoleView(std::ostream& boxes, std::string editTs, int checkOk)
      : boxes_(boxes), editTs_(std::move(editTs)), checkOk_(checkOk) {}

  std::string EditTsText() const override { return editTs_; }
  int CheckOkItemIndex() const override { return checkOk_; }
  void setQueryVisible(bool) override {}
  void setPrintVisible(bool) override {}
  void setPrintEnabled(bool) override {}
  void showRows(const std::vector<status::DepartmentRecord>&) override {}
  void setCursor(transfer::CursorShape) override {}
  void showPrintPreview(const status::QRInfo& report) override { report_ = report; }
  void closeWindow() override {}
  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override;

  // True once a box with a warning or error icon was shown.
  bool complained() const { return complained_; }
  const std::optional<status::QRInfo>& report() const { return report_; }

 private:
  std::ostream& boxes_;
  std::string editTs_;
  int checkOk_;
  bool complained_ = false;
  std::optional<status::QRInfo> report_;
};

}  // namespace casesync::cli
