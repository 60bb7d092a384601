// DataTranDialog: the transfer status window on screen, caption "数据上传信息",
// in the Song face. Across the top: the label "传输间隔天数超过：          天"
// with EditTs over its blank run, the radio group CheckOk ("传输状态": 全部,
// 成功, 失败 in three columns), and the buttons BitBtnQuery, BitBtnPrint and
// BitBtnClose; below them the read-only grid DBGrid. Component object names
// are the logic's names, so scripts and tests find them.
//
// It draws what TFormDataTran asks for through DataTranView and forwards the
// events: showing, the three buttons, and the keys typed into EditTs, which
// the logic's key filter lets through or drops. Every click goes through the
// window's dispatch, so nothing a handler raises reaches Qt's event loop.
//
// The dialog owns its widgets; it borrows the window logic, which must be
// destroyed first. User-interface thread only.
#pragma once

#include <exception>

#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "status/DataTranView.h"
#include "status/DataTransfer.h"

namespace casesync::ui {

class DataTranDialog final : public QDialog, public status::DataTranView {
 public:
  DataTranDialog();
  ~DataTranDialog() override;

  // The logic the events go to. Call once, before showModal().
  void attach(status::TFormDataTran& window) { window_ = &window; }

  // Shows the dialog modally until it closes. An error of showing (the
  // unit's look-up failed) ends it and is rethrown here, for the host.
  int showModal();

  // --- DataTranView --------------------------------------------------------
  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override;
  std::string EditTsText() const override;
  int CheckOkItemIndex() const override;
  void setQueryVisible(bool visible) override { bitBtnQuery_.setVisible(visible); }
  void setPrintVisible(bool visible) override { bitBtnPrint_.setVisible(visible); }
  void setPrintEnabled(bool enabled) override { bitBtnPrint_.setEnabled(enabled); }
  void showRows(const std::vector<status::DepartmentRecord>& rows) override;
  void setCursor(transfer::CursorShape shape) override;
  void showPrintPreview(const status::QRInfo& report) override;
  void closeWindow() override { done(QDialog::Accepted); }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layOut();
  void restoreCursor();

  QLabel labelTs_;
  QLineEdit editTs_;
  QGroupBox checkOk_;
  QRadioButton all_, ok_, failed_;
  QButtonGroup checkOkItems_;
  QPushButton bitBtnQuery_;
  QPushButton bitBtnPrint_;
  QPushButton bitBtnClose_;
  QTableWidget dbGrid_;

  status::TFormDataTran* window_ = nullptr;
  bool shown_ = false;
  bool cursorOverridden_ = false;
  std::exception_ptr showError_;
};

}  // namespace casesync::ui
