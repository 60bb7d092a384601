#include "ui/HostWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace casesync::ui {

namespace {

// A window of this process's Qt that already has a native window with `id`.
// handle() first: asking a window for its id would create its native window.
QWindow* ownWindowWithId(WId id) {
  for (QWindow* window : QGuiApplication::allWindows())
    if (window->handle() && window->winId() == id) return window;
  return nullptr;
}

}  // namespace

HostWindow::HostWindow(std::uintptr_t handle) {
  if (handle == 0) return;
  const auto id = static_cast<WId>(handle);
  window_ = ownWindowWithId(id);
  if (window_) return;
  foreign_.reset(QWindow::fromWinId(id));
  window_ = foreign_.get();
}

HostWindow::~HostWindow() = default;

void HostWindow::placeOver(QWidget& top) const {
  top.winId();  // the native window must exist before it can have an owner
  if (window_ && top.windowHandle()) top.windowHandle()->setTransientParent(window_);

  QScreen* screen = window_ && window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize frame = top.frameGeometry().size();
  top.move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

}  // namespace casesync::ui
