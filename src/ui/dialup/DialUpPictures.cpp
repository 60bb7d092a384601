/*
 * Draws the dial-up window's pictures with QPainter instead of loading them from files. specOf
 * maps each NovllImage to a caption and one of three looks. buttonImage turns that into a 63 × 21
 * pixmap, painting the window background behind a rounded body. dialUpIcon paints the 36 × 37 icon
 * onto a transparent pixmap.
 */
#include "ui/dialup/DialUpPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/WindowStyle.h"

namespace casesync::ui {

using net::NovllImage;

namespace {

// Decides which colour set a button image gets, and whether its text is shifted.
enum class Look { Normal, Pressed, Unavailable };

struct ImageSpec {
  const char* text;
  Look look;
};

// Connect and Disconnect each have three images and Close has two. CloseBefore breaks out to the
// shared return below, so it ends with the normal Close look, as does any value not listed.
ImageSpec specOf(NovllImage image) {
  switch (image) {
    case NovllImage::DisConnect: return {"连接", Look::Unavailable};
    case NovllImage::ConnectAfter: return {"连接", Look::Pressed};
    case NovllImage::ConnectBefore: return {"连接", Look::Normal};
    case NovllImage::DisUnConnect: return {"断开", Look::Unavailable};
    case NovllImage::UnConnectAfter: return {"断开", Look::Pressed};
    case NovllImage::UnConnectBefore: return {"断开", Look::Normal};
    case NovllImage::CloseAfter: return {"关闭", Look::Pressed};
    case NovllImage::CloseBefore: break;
  }
  return {"关闭", Look::Normal};
}

}  // namespace

// A rounded button on the window's background: blue and raised when it can
// be clicked, darker and sunk (text shifted by a pixel) while pressed, flat
// grey when it cannot.
QPixmap buttonImage(NovllImage image) {
  const ImageSpec spec = specOf(image);
  QPixmap pixmap(kButtonImageWidth, kButtonImageHeight);
  // The background fill is what shows outside the rounded corners, so the image blends into the
  // dialog it sits on.
  pixmap.fill(windowBackground());
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);

  // The rectangle is inset by half a pixel so the one-pixel border falls on whole pixels. For the
  // 63-pixel width it runs from x 0.5 to 62.5.
  const QRectF body(0.5, 0.5, kButtonImageWidth - 1.0, kButtonImageHeight - 1.0);
  // Gradient top and bottom, border, text.
  struct Colours {
    QColor top, bottom, border, text;
  };
  static const Colours kNormal{{250, 252, 255}, {150, 175, 235}, {60, 90, 170}, {10, 30, 110}};
  static const Colours kPressed{{120, 145, 215}, {200, 215, 250}, {30, 55, 130}, {255, 255, 255}};
  static const Colours kUnavailable{{238, 238, 242}, {205, 206, 214}, {160, 162, 172}, {150, 150, 158}};
  // Only three looks exist, so the last branch of the conditional is Unavailable.
  const Colours& colours =
      spec.look == Look::Normal ? kNormal : spec.look == Look::Pressed ? kPressed : kUnavailable;
  QLinearGradient fill(body.topLeft(), body.bottomLeft());
  fill.setColorAt(0, colours.top);
  fill.setColorAt(1, colours.bottom);
  const QColor border = colours.border;
  const QColor text = colours.text;
  QPainterPath outline;
  outline.addRoundedRect(body, 4, 4);
  painter.fillPath(outline, fill);
  painter.setPen(border);
  painter.drawPath(outline);

  painter.setFont(songFont(12));
  painter.setPen(text);
  // Moving the text one pixel right and down is what makes the pressed image look sunk.
  const QRectF label = spec.look == Look::Pressed ? body.translated(1, 1) : body;
  painter.drawText(label, Qt::AlignCenter, QString::fromUtf8(spec.text));
  return pixmap;
}

// A globe with a telephone line running into it.
QPixmap dialUpIcon() {
  QPixmap pixmap(36, 37);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF globe(8, 3, 26, 26);
  // The highlight sits 5 pixels up and left of the globe's centre, at (16, 11) instead of (21,
  // 16). With radius 18 the gradient reaches the globe's far edge.
  QRadialGradient sea(globe.center() - QPointF(5, 5), 18);
  sea.setColorAt(0, QColor(170, 210, 255));
  sea.setColorAt(1, QColor(30, 90, 190));
  painter.setPen(QPen(QColor(20, 60, 140), 1));
  painter.setBrush(sea);
  painter.drawEllipse(globe);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(220, 235, 255), 1));
  // A narrow meridian ellipse, plus an equator at y 16, the globe's middle (3 + 26 / 2).
  painter.drawEllipse(QRectF(15, 3, 12, 26));
  painter.drawLine(QPointF(8, 16), QPointF(34, 16));

  painter.setPen(QPen(QColor(40, 40, 40), 2));
  QPainterPath cable;
  // The cable runs from the bottom-left corner up to the globe's lower left. The plug is drawn
  // over its start.
  cable.moveTo(2, 35);
  cable.cubicTo(2, 26, 10, 30, 12, 24);
  painter.drawPath(cable);
  painter.setBrush(QColor(40, 40, 40));
  painter.drawRoundedRect(QRectF(0, 31, 6, 5), 1, 1);
  return pixmap;
}

}  // namespace casesync::ui
