// NovllDialog: the dial-up window on screen — a fixed 275 × 100 dialog
// without title-bar buttons, in the Song face at 9 points, with the status
// line and the three stacked image buttons. It draws what TNovllForm asks for
// and forwards the user's keys and mouse to it; a timer hands the dial's
// notifications over while the window is shown.
//
// Errors a handler lets through end the modal showing and are rethrown by
// runModal, never thrown into Qt's event loop. Esc and the window manager's
// close do nothing: the window closes through its own Close button or Ctrl+X,
// so the logic always knows why.
//
// NovllDialogScreen makes one dialog per dial-up window. The dialog owns its
// widgets and borrows the form it shows. User-interface thread only.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <memory>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "net/NovllFormView.h"

namespace casesync::ui {

class NovllDialog final : public QDialog, public net::NovllFormView {
 public:
  NovllDialog();
  ~NovllDialog() override;

  // --- NovllFormView -----------------------------------------------------
  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override;
  void setCaption(const std::string& caption) override;
  void setInfo(const std::string& text) override;
  void bringToFront(net::NovllImage image) override;
  void sendToBack(net::NovllImage image) override;
  void setCursor(net::DialCursor cursor) override;
  void processMessages() override;
  void repaint() override { QDialog::repaint(); }
  void closeWindow() override;
  void minimiseWindowTitled(const std::string& title) override;
  std::optional<std::string> askNewEntryName() override;
  void runModal(net::TNovllForm& form) override;

  // The widget of one button image (for tests and scripts).
  QLabel* imageWidget(net::NovllImage image) const { return images_[static_cast<std::size_t>(image)]; }
  QLabel* infoLabel() const { return info_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override {}  // Esc does not close the window
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Forwards a handler's call to the form; an error it lets through ends
  // the modal showing.
  template <class Handler>
  void forward(Handler&& handler);
  net::NovllImage imageOf(const QObject* widget) const;

  net::TNovllForm* form_ = nullptr;
  std::array<QLabel*, 8> images_{};
  QLabel* info_ = nullptr;
  QPushButton* closeButton_ = nullptr;  // hidden: the release performs its action
  QTimer asyncTimer_;
  bool shownOnce_ = false;
  bool closing_ = false;
  bool busyCursor_ = false;
  Qt::MouseButton pressedWith_ = Qt::NoButton;
  std::exception_ptr error_;
};

class NovllDialogScreen final : public net::DialUpScreen {
 public:
  // `place` puts each new dialog where it belongs (over the host's window);
  // without it a dialog is centred on the desktop.
  explicit NovllDialogScreen(std::function<void(QWidget&)> place = {}) : place_(std::move(place)) {}
  std::unique_ptr<net::NovllFormView> createView() override {
    auto dialog = std::make_unique<NovllDialog>();
    if (place_) place_(*dialog);
    return dialog;
  }

 private:
  std::function<void(QWidget&)> place_;
};

}  // namespace casesync::ui
