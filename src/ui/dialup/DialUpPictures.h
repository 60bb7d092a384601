// The pictures of the dial-up window, drawn here rather than shipped as
// files: the icon (36 × 37) and the eight button images (63 × 21) — the
// normal, pressed and unavailable looks of Connect and Disconnect, and the
// normal and pressed looks of Close. Needs a QGuiApplication; user-interface
// thread only.
#pragma once

#include <QPixmap>

#include "net/NovllFormView.h"

namespace casesync::ui {

inline constexpr int kButtonImageWidth = 63;
inline constexpr int kButtonImageHeight = 21;

QPixmap buttonImage(net::NovllImage image);
QPixmap dialUpIcon();

}  // namespace casesync::ui
