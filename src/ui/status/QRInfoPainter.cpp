/*
 * Paints the transfer status report onto a paged device, working in device units. PagePainter
 * converts millimetres through the device's logical resolution and splits the page width among the
 * listed columns by their report widths. It keeps a running vertical position that the title band
 * and each detail band advance. paintQRInfo opens a painter on a device already laid out by
 * setUpQRInfoPage, draws the title band once, then one detail band per row, and returns the pages
 * used.
 */
#include "ui/status/QRInfoPainter.h"

#include <array>
#include <numeric>
#include <stdexcept>

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

#include "ui/WindowStyle.h"

namespace casesync::ui {

namespace {

constexpr double kTextPoints = 10.5;      // 五号, the body size of Chinese forms
constexpr double kSmallestPoints = 6.0;   // below this a printed name is no longer legible
constexpr double kTitleGapMm = 4.0;       // between the heading and the column headings
constexpr double kRowPaddingMm = 1.2;     // above and below the text of a row
constexpr double kCellPaddingMm = 1.0;    // left and right of the text of a cell
constexpr double kFooterMm = 10.0;        // the footer band, empty
// Line width of every rule and cell border, turned into device units in the PagePainter
// constructor.
constexpr double kRuleMm = 0.2;

QFont reportFont(double points, bool bold = false) {
  QFont font(songFamily());
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// Left columns stay left and every other alignment is centred horizontally; every cell is centred
// vertically.
Qt::Alignment alignmentOf(status::ColumnAlignment alignment) {
  return Qt::AlignVCenter | (alignment == status::ColumnAlignment::Left ? Qt::AlignLeft : Qt::AlignHCenter);
}

class PagePainter {
 public:
  PagePainter(QPagedPaintDevice& device, QPainter& painter)
      : device_(device), p_(painter), mm_(device.logicalDpiX() / 25.4), width_(device.width()) {
    const int total = std::accumulate(status::kListedColumns.begin(), status::kListedColumns.end(), 0,
                                      [](int sum, const status::ListedColumn& c) { return sum + c.reportWidth; });
    // Each edge adds the column's share of the page width, in floating point: with two columns of
    // widths 1 and 3 on a 2000-unit page the edges would be 0, 500 and 2000.
    edges_[0] = 0;
    for (std::size_t c = 0; c < status::kListedColumnCount; ++c)
      edges_[c + 1] = edges_[c] + width_ * status::kListedColumns[c].reportWidth / total;
    // A row is one line of the body font plus 1.2 mm above and below it; at 300 dpi the padding
    // adds about 28 units.
    rowHeight_ = QFontMetricsF(reportFont(kTextPoints), &device_).height() + 2 * kRowPaddingMm * mm_;
    // Detail rows must end above this line; the band below it stays empty.
    footerTop_ = device.height() - kFooterMm * mm_;
    p_.setPen(QPen(Qt::black, kRuleMm * mm_));
  }

  int pages() const { return pages_; }

  void titleBand() {
    const QFont title = reportFont(status::QRInfo::kTitlePoints, true);
    const double height = QFontMetricsF(title, &device_).height();
    p_.setFont(title);
    p_.drawText(QRectF(0, y_, width_, height), Qt::AlignCenter, QString::fromUtf8(status::QRInfo::kTitle));
    y_ += height + kTitleGapMm * mm_;
    for (std::size_t c = 0; c < status::kListedColumnCount; ++c) {
      const QRectF box = cell(c);
      p_.drawRect(box);
      text(box, status::kListedColumns[c].reportHeading, Qt::AlignCenter);
    }
    y_ += rowHeight_;
  }

  void detailBand(const status::ListedCells& row) {
    // A row that would reach into the footer band moves whole to a new page, so a row is never
    // split.
    if (y_ + rowHeight_ > footerTop_) newPage();
    // Only the vertical rules and the bottom rule are drawn here; the rule above a row is the
    // heading boxes' bottom or the previous row's bottom rule.
    for (const double x : edges_) p_.drawLine(QPointF(x, y_), QPointF(x, y_ + rowHeight_));
    p_.drawLine(QPointF(edges_.front(), y_ + rowHeight_), QPointF(edges_.back(), y_ + rowHeight_));
    for (std::size_t c = 0; c < status::kListedColumnCount; ++c) text(cell(c), row[c], alignmentOf(status::kListedColumns[c].alignment));
    y_ += rowHeight_;
  }

 private:
  QRectF cell(std::size_t column) const {
    return QRectF(edges_[column], y_, edges_[column + 1] - edges_[column], rowHeight_);
  }

  // The text inside the cell's padding, set smaller when it would not fit.
  void text(const QRectF& box, std::string_view utf8, Qt::Alignment alignment) {
    const QString value = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const QRectF inside = box.adjusted(kCellPaddingMm * mm_, 0, -kCellPaddingMm * mm_, 0);
    QFont font = reportFont(kTextPoints);
    // Glyph sizes snap to whole device pixels, so a size scaled to the room
    // can still come out a hair too wide: scale, then step down until it fits.
    double points = kTextPoints;
    // Example: 10.5 pt text needing 120 units in a 100-unit cell scales to 10.5 × 100 / 120 = 8.75
    // pt. If rounding still leaves it too wide, each further pass drops it by at least 0.25 pt.
    // The loop stops at 6 pt.
    for (double needed; points > kSmallestPoints &&
                        (needed = QFontMetricsF(font, &device_).horizontalAdvance(value)) > inside.width();) {
      points = std::max(kSmallestPoints, std::min(points - 0.25, points * inside.width() / needed));
      font.setPointSizeF(points);
    }
    p_.setFont(font);
    // At the 6 pt floor the text can still be too wide; it is then cut at the right with an
    // ellipsis.
    const QString shown = QFontMetricsF(font, &device_).elidedText(value, Qt::ElideRight, inside.width());
    p_.drawText(inside, static_cast<int>(alignment), shown);
  }

  void newPage() {
    // y_ restarts at the top of the new page's printable area; titleBand runs only once, so the
    // column headings are not repeated on later pages.
    device_.newPage();
    ++pages_;
    y_ = 0;
  }

  QPagedPaintDevice& device_;
  QPainter& p_;
  const double mm_;
  const double width_;
  std::array<double, status::kListedColumnCount + 1> edges_{};
  double rowHeight_ = 0;
  double footerTop_ = 0;
  double y_ = 0;
  // Counts the page the painter starts on, so an empty report still reports one page.
  int pages_ = 1;
};

}  // namespace

void setUpQRInfoPage(QPagedPaintDevice& device) {
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(status::QRInfo::kMarginMm, status::QRInfo::kMarginMm, status::QRInfo::kMarginMm, status::QRInfo::kMarginMm),
                                   QPageLayout::Millimeter));
}

int paintQRInfo(QPagedPaintDevice& device, const status::QRInfo& report) {
  QPainter painter;
  if (!painter.begin(&device)) throw std::runtime_error("the report cannot be painted on this device");
  PagePainter pages(device, painter);
  pages.titleBand();
  for (const status::ListedCells& row : report.rows) pages.detailBand(row);
  painter.end();
  return pages.pages();
}

void writeQRInfoPdf(const std::filesystem::path& file, const status::QRInfo& report) {
  QPdfWriter writer(QString::fromStdString(file.string()));
  writer.setTitle(QString::fromUtf8(status::QRInfo::kTitle));
  writer.setCreator(QStringLiteral("casesync"));
  // This resolution sets the scale behind every millimetre conversion in PagePainter.
  writer.setResolution(300);
  setUpQRInfoPage(writer);
  try {
    paintQRInfo(writer, report);
  } catch (const std::runtime_error&) {
    throw std::runtime_error("cannot write the report to " + file.string());
  }
}

}  // namespace casesync::ui
