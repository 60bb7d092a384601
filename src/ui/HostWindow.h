// HostWindow: the host's application window, which the plug-in's modal
// windows belong to (stacking order and modality follow the host).
//
// The handle is the host's native window id. When it names a window of this
// process's own Qt application, that window is used as it is; otherwise a
// foreign-window wrapper stands for it, where the platform offers one. A
// handle of 0, or one the platform cannot represent, leaves the plug-in's
// windows without an owner: they are still modal to the whole application.
// Adopting a handle only reads it; the host's window is never changed, so
// adopting the same handle again changes nothing.
//
// Owns the wrapper it made; the host owns its window. User-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include <QWidget>
#include <QWindow>

namespace casesync::ui {

class HostWindow {
 public:
  explicit HostWindow(std::uintptr_t handle);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // The window the plug-in's windows belong to, or null.
  QWindow* window() const { return window_; }

  // Makes `top` (a window about to be shown) belong to the host's window and
  // centres it on the screen the host's window is on (or the primary one).
  void placeOver(QWidget& top) const;

 private:
  std::unique_ptr<QWindow> foreign_;
  QWindow* window_ = nullptr;
};

}  // namespace casesync::ui
