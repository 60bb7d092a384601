// UpDownChildDialog: the case transfer window on screen, a fixed 454 × 220
// dialog in the Song face. It draws what the window logic (TFormUpDownChild)
// asks for through UpDownChildView and forwards the user's events to it:
// showing, the Connect and Close buttons, and the one-shot timer Timer1.
// Component object names are the logic's component names (BitBtnConServer,
// MemoMsg, Label1, ...), so scripts and tests find them.
//
// Every event goes through the window's dispatch, so an error no handler
// caught reaches the window's error hook and never Qt's event loop. An error
// of showing that comes before the hook is installed ends the modal loop and
// is rethrown by showModal(), as it would reach the host.
//
// While a run is in progress, closing is put off until the run has ended,
// and the wait cursor covers the application. The dialog owns its widgets;
// it borrows the window logic, which must be destroyed first. User-interface
// thread only.
#pragma once

#include <exception>
#include <functional>

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "transfer/UpDownChild.h"
#include "transfer/UpDownChildView.h"

namespace casesync::ui {

class UpDownChildDialog final : public QDialog, public transfer::UpDownChildView {
 public:
  UpDownChildDialog();
  ~UpDownChildDialog() override;

  // The logic the events go to. Call once, before showModal().
  void attach(transfer::TFormUpDownChild& window) { window_ = &window; }

  // Shows the dialog modally until it closes; returns its modal result.
  int showModal();

  // --- UpDownChildView ---------------------------------------------------
  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override;
  void appendLog(const std::string& line) override;
  void clearLog() override;
  void setLabel1(const std::string& caption) override;
  void setLabel1Visible(bool visible) override;
  void setLabel1Colour(transfer::LabelColour colour) override;
  void setCountTip(const std::string& text) override;
  void setProgressMax(int maximum) override;
  void setProgress(int position) override;
  void setProgressVisible(bool visible) override;
  void setConnectEnabled(bool enabled) override;
  void setConnectVisible(bool visible) override;
  void setCursor(transfer::CursorShape shape) override;
  void setTimerEnabled(bool enabled) override;
  void processMessages() override;
  void closeWindow() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void layOut();
  // Runs one handler of the logic; nothing it raises leaves this function.
  void forward(const std::function<void()>& handler);
  void connectClicked();
  void restoreCursor();

  QLabel labelCountTip_;
  QProgressBar progressBar_;
  QPushButton bitBtnConServer_;
  QPushButton bitBtnClose_;
  QPlainTextEdit memoMsg_;
  QLabel label1_;
  QPushButton bitBtnDownLoad_;
  QPushButton bitBtnUpLoad_;
  QTimer timer1_;

  transfer::TFormUpDownChild* window_ = nullptr;
  int logLines_ = 0;
  bool shown_ = false;
  bool runInProgress_ = false;
  bool closePending_ = false;
  bool cursorOverridden_ = false;
  std::exception_ptr showError_;
};

}  // namespace casesync::ui
