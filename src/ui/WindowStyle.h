// The look the exchange's windows share: fixed dialogs with a title and a
// close button only, a pale blue background, and text in 宋体 (SimSun)
// where the machine has it, otherwise the Song-style face Debian ships as
// its stand-in, so captions keep their width and the layout its fit.
// Sizes are pixels, not points, so windows look the same at any DPI setting.
// Needs a QApplication; user-interface thread only.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QSize>
#include <QString>

namespace casesync::ui {

inline constexpr int kFormTextPixels = 14;   // labels and the form's own text
inline constexpr int kSmallTextPixels = 12;  // buttons, message log, counters

// RGB 232, 235, 255.
QColor windowBackground();

// The family chosen: "宋体", "SimSun" or "AR PL UMing CN", in that order.
QString songFamily();
QFont songFont(int pixelSize);

// Caption, fixed client size, frame, background and the form's font.
void styleFixedDialog(QDialog& dialog, const QString& caption, QSize clientSize);

}  // namespace casesync::ui
