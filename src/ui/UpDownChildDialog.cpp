#include "ui/UpDownChildDialog.h"

#include <utility>

#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTextCursor>

#include "ui/MessageBoxes.h"
#include "ui/WindowStyle.h"

namespace casesync::ui {

namespace {

constexpr QColor kGaugeBlue(0, 0, 255);

void makeButton(QPushButton& button, const char* name, const QRect& geometry) {
  button.setObjectName(QString::fromLatin1(name));
  button.setGeometry(geometry);
  button.setFont(songFont(kSmallTextPixels));
  // Enter must not start a run or close the window by surprise: no button
  // of this window is a default button.
  button.setAutoDefault(false);
  button.setDefault(false);
}

}  // namespace

UpDownChildDialog::UpDownChildDialog()
    : labelCountTip_(this),
      progressBar_(this),
      bitBtnConServer_(QStringLiteral("&C连接"), this),
      bitBtnClose_(QStringLiteral("&Q关闭"), this),
      memoMsg_(this),
      label1_(this),
      bitBtnDownLoad_(QStringLiteral("&D下载"), this),
      bitBtnUpLoad_(QStringLiteral("&U上传"), this),
      timer1_(this) {
  layOut();
  connect(&bitBtnConServer_, &QPushButton::clicked, this, [this] { connectClicked(); });
  connect(&bitBtnClose_, &QPushButton::clicked, this, [this] { forward([this] { window_->BitBtnCloseClick(); }); });
  connect(&timer1_, &QTimer::timeout, this, [this] { forward([this] { window_->Timer1Timer(); }); });
}

UpDownChildDialog::~UpDownChildDialog() { restoreCursor(); }

void UpDownChildDialog::layOut() {
  setObjectName(QStringLiteral("TFormUpDownChild"));
  styleFixedDialog(*this, QString::fromUtf8(transfer::TFormUpDownChild::kCaption), QSize(454, 220));

  labelCountTip_.setObjectName(QStringLiteral("LabelCountTip"));
  labelCountTip_.setFont(songFont(kSmallTextPixels));
  labelCountTip_.move(19, 1);
  labelCountTip_.adjustSize();

  progressBar_.setObjectName(QStringLiteral("ProgressBar"));
  progressBar_.setGeometry(17, 16, 234, 19);
  progressBar_.setTextVisible(false);
  progressBar_.setRange(0, 100);
  QPalette gauge = progressBar_.palette();
  gauge.setColor(QPalette::Highlight, kGaugeBlue);
  progressBar_.setPalette(gauge);
  progressBar_.setVisible(false);

  makeButton(bitBtnConServer_, "BitBtnConServer", QRect(264, 8, 75, 25));
  bitBtnConServer_.setCursor(Qt::PointingHandCursor);
  makeButton(bitBtnClose_, "BitBtnClose", QRect(360, 8, 75, 25));
  bitBtnClose_.setCursor(Qt::PointingHandCursor);

  memoMsg_.setObjectName(QStringLiteral("MemoMsg"));
  memoMsg_.setGeometry(16, 48, 417, 145);
  memoMsg_.setFont(songFont(kSmallTextPixels));
  memoMsg_.setReadOnly(true);
  memoMsg_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoMsg_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memoMsg_.setLineWrapMode(QPlainTextEdit::WidgetWidth);

  label1_.setObjectName(QStringLiteral("Label1"));
  label1_.setGeometry(16, 200, 409, 14);
  label1_.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label1_.setVisible(false);

  // The download and upload steps are called by the run itself; their
  // buttons exist for the steps' names and are never shown or usable.
  makeButton(bitBtnDownLoad_, "BitBtnDownLoad", QRect(278, 195, 75, 0));
  makeButton(bitBtnUpLoad_, "BitBtnUpLoad", QRect(358, 195, 75, 0));
  for (QPushButton* hidden : {&bitBtnDownLoad_, &bitBtnUpLoad_}) {
    hidden->setVisible(false);
    hidden->setEnabled(false);
  }

  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setSingleShot(true);
  timer1_.setInterval(1);
}

int UpDownChildDialog::showModal() {
  const int result = exec();
  restoreCursor();
  if (showError_) std::rethrow_exception(std::exchange(showError_, nullptr));
  return result;
}

// ---------------------------------------------------------------------------
// Events

void UpDownChildDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_ || !window_) return;
  shown_ = true;
  try {
    window_->dispatch([this] { window_->FormShow(); });
  } catch (...) {
    // Raised before the error hook was installed: the window cannot be used
    // and the error belongs to whoever opened it. The modal loop has not
    // started yet, so it is ended once it has.
    showError_ = std::current_exception();
    QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
  }
}

void UpDownChildDialog::closeEvent(QCloseEvent* event) {
  if (runInProgress_) {
    closePending_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void UpDownChildDialog::keyPressEvent(QKeyEvent* event) {
  // Esc would reject the dialog; this window closes by its buttons and its
  // frame only.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void UpDownChildDialog::forward(const std::function<void()>& handler) {
  if (!window_) return;
  // Nothing may unwind through Qt's event loop. dispatch already gives the
  // error hook what the handler raised once the window is shown; what it
  // lets through here is put there too.
  try {
    window_->dispatch(handler);
  } catch (const std::exception& e) {
    try {
      window_->AppException(e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      window_->AppException("unknown error");
    } catch (...) {
    }
  }
}

void UpDownChildDialog::connectClicked() {
  runInProgress_ = true;
  forward([this] { window_->BitBtnConServerClick(); });
  runInProgress_ = false;
  // A run ended by an error never set the cursor back; the host's
  // application must not keep an hourglass once the run is over.
  restoreCursor();
  if (closePending_) {
    closePending_ = false;
    done(QDialog::Accepted);
  }
}

// ---------------------------------------------------------------------------
// UpDownChildView

host::MessageAnswer UpDownChildDialog::messageBox(const host::MessageBoxRequest& request) {
  return showMessageBox(this, request);
}

void UpDownChildDialog::appendLog(const std::string& line) {
  // Written block by block: QPlainTextEdit::appendPlainText puts a line into
  // a document that is still empty instead of after it, so an empty
  // separator line at the top of the log would vanish.
  QTextCursor end(memoMsg_.document());
  end.movePosition(QTextCursor::End);
  if (logLines_ > 0) end.insertBlock();
  end.insertText(QString::fromStdString(line));
  ++logLines_;
  // The newest line is the one to read, as the log grows during a run.
  QScrollBar* scroll = memoMsg_.verticalScrollBar();
  scroll->setValue(scroll->maximum());
}

void UpDownChildDialog::clearLog() {
  memoMsg_.clear();
  logLines_ = 0;
}

void UpDownChildDialog::setLabel1(const std::string& caption) { label1_.setText(QString::fromStdString(caption)); }

void UpDownChildDialog::setLabel1Visible(bool visible) { label1_.setVisible(visible); }

void UpDownChildDialog::setLabel1Colour(transfer::LabelColour colour) {
  QPalette text = label1_.palette();
  text.setColor(QPalette::WindowText, colour == transfer::LabelColour::Red ? QColor(Qt::red) : palette().color(QPalette::WindowText));
  label1_.setPalette(text);
}

void UpDownChildDialog::setCountTip(const std::string& text) {
  labelCountTip_.setText(QString::fromStdString(text));
  labelCountTip_.adjustSize();
}

void UpDownChildDialog::setProgressMax(int maximum) { progressBar_.setMaximum(maximum < 0 ? 0 : maximum); }

void UpDownChildDialog::setProgress(int position) {
  // A position past either end fills the bar or empties it, as a gauge does,
  // rather than being ignored.
  progressBar_.setValue(qBound(progressBar_.minimum(), position, progressBar_.maximum()));
}

void UpDownChildDialog::setProgressVisible(bool visible) { progressBar_.setVisible(visible); }

void UpDownChildDialog::setConnectEnabled(bool enabled) { bitBtnConServer_.setEnabled(enabled); }

void UpDownChildDialog::setConnectVisible(bool visible) { bitBtnConServer_.setVisible(visible); }

void UpDownChildDialog::setCursor(transfer::CursorShape shape) {
  if (shape == transfer::CursorShape::Default) {
    restoreCursor();
    return;
  }
  // The wait cursor is the application's, as long work blocks all of it.
  if (cursorOverridden_) {
    QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    cursorOverridden_ = true;
  }
}

void UpDownChildDialog::restoreCursor() {
  if (!cursorOverridden_) return;
  QGuiApplication::restoreOverrideCursor();
  cursorOverridden_ = false;
}

void UpDownChildDialog::setTimerEnabled(bool enabled) {
  if (enabled)
    timer1_.start();
  else
    timer1_.stop();
}

void UpDownChildDialog::processMessages() { QCoreApplication::processEvents(); }

void UpDownChildDialog::closeWindow() {
  if (runInProgress_) {
    closePending_ = true;
    return;
  }
  // Queued: the logic may ask to close while the window is still being
  // shown, before its modal loop runs, and that loop must still end.
  QMetaObject::invokeMethod(this, [this] { done(QDialog::Accepted); }, Qt::QueuedConnection);
}

}  // namespace casesync::ui
