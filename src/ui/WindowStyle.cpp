#include "ui/WindowStyle.h"

#include <QFontDatabase>
#include <QPalette>
#include <QStringList>

namespace casesync::ui {

QColor windowBackground() { return QColor(232, 235, 255); }

QString songFamily() {
  const QStringList available = QFontDatabase::families();
  for (const QString& family : {QStringLiteral("宋体"), QStringLiteral("SimSun")})
    if (available.contains(family, Qt::CaseInsensitive)) return family;
  // Named even when missing: the font matcher then falls back to whatever
  // CJK face the system has, which still renders the text.
  return QStringLiteral("AR PL UMing CN");
}

QFont songFont(int pixelSize) {
  QFont font(songFamily());
  font.setPixelSize(pixelSize);
  return font;
}

void styleFixedDialog(QDialog& dialog, const QString& caption, QSize clientSize) {
  dialog.setWindowTitle(caption);
  // Nothing to resize, minimise, maximise or ask for help.
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
  dialog.setFixedSize(clientSize);
  dialog.setFont(songFont(kFormTextPixels));
  QPalette background = dialog.palette();
  background.setColor(QPalette::Window, windowBackground());
  dialog.setPalette(background);
  dialog.setAutoFillBackground(true);
}

}  // namespace casesync::ui
