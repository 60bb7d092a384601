/*
 * Shows the transfer-status window for status::TFormDataTran and acts as its view. The constructor
 * places fixed-position widgets and routes the three buttons through the window's dispatch.
 * showEvent calls FormShow once and turns any exception into a rejected modal result, which
 * showModal rethrows. The form reads the threshold text and radio index back, fills the grid
 * through showRows, switches the wait cursor and opens a print preview. While window_ is null,
 * button clicks and the first show do nothing.
 */
#include "ui/status/DataTranDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "status/DayThreshold.h"
#include "status/ListedColumns.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowStyle.h"
#include "ui/status/QRInfoPainter.h"

namespace casesync::ui {

namespace {

// The run of blanks leaves room for EditTs, which is placed over it. kLabelTsLead and
// kLabelTsBlank split the same text so the edit's position and width can be measured.
constexpr const char* kLabelTs = "传输间隔天数超过：          天";
constexpr const char* kLabelTsLead = "传输间隔天数超过：";
constexpr const char* kLabelTsBlank = "          ";
// Grid column widths in pixels, in the order of kListedColumns.
constexpr std::array<int, status::kListedColumnCount> kGridWidths{80, 196, 100, 84, 64, 80, 50};

void makeButton(QPushButton& button, const char* name, const QRect& geometry) {
  button.setObjectName(QString::fromLatin1(name));
  button.setGeometry(geometry);
  button.setFont(songFont(kSmallTextPixels));
  button.setCursor(Qt::PointingHandCursor);
  // Enter finishes the threshold; it must not start a query or close the window.
  button.setAutoDefault(false);
  button.setDefault(false);
}

// fromStdString reads the bytes as UTF-8.
QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

DataTranDialog::DataTranDialog()
    : labelTs_(QString::fromUtf8(kLabelTs), this),
      editTs_(this),
      checkOk_(QStringLiteral("传输状态"), this),
      all_(QStringLiteral("全部"), &checkOk_),
      ok_(QStringLiteral("成功"), &checkOk_),
      failed_(QStringLiteral("失败"), &checkOk_),
      bitBtnQuery_(QStringLiteral("&E查询"), this),
      bitBtnPrint_(QStringLiteral("&P打印"), this),
      bitBtnClose_(QStringLiteral("&Q退出"), this),
      dbGrid_(this) {
  layOut();
  // Builds a slot from a member-function handler. The handler runs inside the window's dispatch
  // and is skipped while no window is attached.
  const auto forward = [this](void (status::TFormDataTran::*handler)()) {
    return [this, handler] {
      if (window_) window_->dispatch([this, handler] { (window_->*handler)(); });
    };
  };
  connect(&bitBtnQuery_, &QPushButton::clicked, this, forward(&status::TFormDataTran::BitBtnQueryClick));
  connect(&bitBtnPrint_, &QPushButton::clicked, this, forward(&status::TFormDataTran::BitBtnPrintClick));
  connect(&bitBtnClose_, &QPushButton::clicked, this, forward(&status::TFormDataTran::BitBtnCloseClick));
}

DataTranDialog::~DataTranDialog() { restoreCursor(); }

void DataTranDialog::layOut() {
  setObjectName(QStringLiteral("TFormDataTran"));
  styleFixedDialog(*this, QString::fromUtf8(status::TFormDataTran::kCaption), QSize(700, 440));

  labelTs_.setObjectName(QStringLiteral("LabelTs"));
  labelTs_.move(12, 24);
  labelTs_.adjustSize();
  // EditTs sits on the label's run of blanks, between "超过：" and "天".
  const QFontMetrics metrics(labelTs_.font());
  editTs_.setObjectName(QStringLiteral("EditTs"));
  // x is 12 plus the lead text's advance, and the width is the blanks' advance, so the edit covers
  // the gap with whichever Song face was found.
  editTs_.setGeometry(12 + metrics.horizontalAdvance(QString::fromUtf8(kLabelTsLead)), 20,
                      metrics.horizontalAdvance(QString::fromUtf8(kLabelTsBlank)), 22);
  editTs_.setAlignment(Qt::AlignRight);
  editTs_.installEventFilter(this);

  checkOk_.setObjectName(QStringLiteral("CheckOk"));
  checkOk_.setGeometry(246, 4, 220, 48);
  // The ids are 0, 1 and 2 for All, Ok and Failed. checkedId hands them back through
  // CheckOkItemIndex, and the group keeps the three exclusive.
  int item = 0;
  for (QRadioButton* radio : {&all_, &ok_, &failed_}) {
    radio->setGeometry(12 + 70 * item, 20, 64, 20);
    checkOkItems_.addButton(radio, item++);
  }
  // Starting checked makes CheckOkItemIndex return 0 rather than -1.
  all_.setChecked(true);

  makeButton(bitBtnQuery_, "BitBtnQuery", QRect(478, 18, 66, 26));
  makeButton(bitBtnPrint_, "BitBtnPrint", QRect(552, 18, 66, 26));
  makeButton(bitBtnClose_, "BitBtnClose", QRect(626, 18, 66, 26));
  bitBtnPrint_.setEnabled(false);

  dbGrid_.setObjectName(QStringLiteral("DBGrid"));
  dbGrid_.setGeometry(8, 60, 684, 372);
  dbGrid_.setFont(songFont(kSmallTextPixels));
  dbGrid_.setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbGrid_.setSelectionBehavior(QAbstractItemView::SelectRows);
  dbGrid_.setSelectionMode(QAbstractItemView::SingleSelection);
  dbGrid_.verticalHeader()->setVisible(false);
  dbGrid_.verticalHeader()->setDefaultSectionSize(20);
  // Column titles and alignment come from kListedColumns; kGridWidths must keep the same index
  // order.
  dbGrid_.setColumnCount(static_cast<int>(status::kListedColumnCount));
  for (std::size_t c = 0; c < status::kListedColumnCount; ++c) {
    auto* title = new QTableWidgetItem(QString::fromUtf8(status::kListedColumns[c].gridTitle.data(),
                                                         static_cast<qsizetype>(status::kListedColumns[c].gridTitle.size())));
    dbGrid_.setHorizontalHeaderItem(static_cast<int>(c), title);
    dbGrid_.setColumnWidth(static_cast<int>(c), kGridWidths[c]);
  }
}

int DataTranDialog::showModal() {
  const int result = exec();
  // A wait cursor left by the form is popped once the loop ends, so the application is not left
  // busy.
  restoreCursor();
  // std::exchange clears the error, so a later showModal does not rethrow it again.
  if (showError_) std::rethrow_exception(std::exchange(showError_, nullptr));
  return result;
}

// ---------------------------------------------------------------------------
// Events

void DataTranDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // With no window, shown_ stays false, so a later show with a window still calls FormShow.
  if (shown_ || !window_) return;
  shown_ = true;
  try {
    window_->FormShow();
  } catch (...) {
    // The window cannot be used without its unit; the error belongs to
    // whoever opened it. The modal loop has not started yet, so it is
    // ended once it has.
    showError_ = std::current_exception();
    // The queued call runs from inside exec's loop, which then returns Rejected.
    QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
  }
}

bool DataTranDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &editTs_ && event->type() == QEvent::KeyPress) {
    // Keys that type nothing (arrows, Delete, Home) are not characters and
    // pass; a character the key filter drops never reaches the edit.
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    // Only the first code point of the typed text is checked. Returning true swallows the key
    // before the edit sees it.
    if (!typed.isEmpty() && !status::EditTsKeyPress(typed.toUcs4().front())) return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// DataTranView

host::MessageAnswer DataTranDialog::messageBox(const host::MessageBoxRequest& request) {
  // A box must not wait under an hourglass.
  const bool busy = cursorOverridden_;
  // The busy state is remembered, then restored after the answer: the wait cursor is lifted while
  // the box shows and pushed again afterwards.
  restoreCursor();
  const host::MessageAnswer answer = showMessageBox(this, request);
  if (busy) setCursor(transfer::CursorShape::Wait);
  return answer;
}

std::string DataTranDialog::EditTsText() const { return editTs_.text().toStdString(); }

int DataTranDialog::CheckOkItemIndex() const { return checkOkItems_.checkedId(); }

void DataTranDialog::showRows(const std::vector<status::DepartmentRecord>& rows) {
  dbGrid_.setUpdatesEnabled(false);
  // clearContents deletes the old items but keeps the headers. An empty vector leaves zero rows,
  // and updates stay off until every item is set.
  dbGrid_.clearContents();
  dbGrid_.setRowCount(static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const status::ListedCells cells = status::listedCells(rows[r]);
    for (std::size_t c = 0; c < status::kListedColumnCount; ++c) {
      auto* item = new QTableWidgetItem(fromUtf8(cells[c]));
      // Left-aligned columns are also centred vertically; all others are centred both ways.
      item->setTextAlignment(status::kListedColumns[c].alignment == status::ColumnAlignment::Left ? Qt::AlignLeft | Qt::AlignVCenter
                                                                                  : Qt::AlignCenter);
      dbGrid_.setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  dbGrid_.setUpdatesEnabled(true);
}

void DataTranDialog::setCursor(transfer::CursorShape shape) {
  if (shape == transfer::CursorShape::Default) {
    restoreCursor();
  } else if (!cursorOverridden_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorOverridden_ = true;
  }
}

void DataTranDialog::restoreCursor() {
  if (!cursorOverridden_) return;
  QApplication::restoreOverrideCursor();
  cursorOverridden_ = false;
}

void DataTranDialog::showPrintPreview(const status::QRInfo& report) {
  QPrinter printer(QPrinter::HighResolution);
  setUpQRInfoPage(printer);
  QPrintPreviewDialog preview(&printer, this);
  preview.setObjectName(QStringLiteral("QRInfo"));
  preview.setWindowTitle(QString::fromUtf8(status::QRInfo::kTitle));
  // report is captured by reference. It stays valid because preview.exec() below blocks until the
  // preview closes.
  connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [this, &report](QPrinter* target) {
    // The preview asks from inside Qt's event handling: nothing may escape.
    try {
      paintQRInfo(*target, report);
    } catch (const std::exception& e) {
      // Only std::exception is caught here; its message is shown in an error box under the form's
      // error caption.
      showMessageBox(this, host::MessageBoxRequest{e.what(), status::TFormDataTran::kErrorCaption, host::MessageIcon::Error});
    }
  });
  preview.exec();
}

}  // namespace casesync::ui
