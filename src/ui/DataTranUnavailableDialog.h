// DataTranUnavailableDialog: what ShowDataTran opens while this build has no
// transfer status list — a small window under the status window's caption
// that says so, with its close button. The status window replaces it.
// Owns its widgets. User-interface thread only.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace casesync::ui {

class DataTranUnavailableDialog final : public QDialog {
 public:
  static constexpr const char* kCaption = "数据上传信息";
  static constexpr const char* kText = "此版本未提供传输情况列表。";

  DataTranUnavailableDialog();

 private:
  QLabel message_;
  QPushButton bitBtnClose_;
};

}  // namespace casesync::ui
