/*
 * Puts TNovllForm on screen and carries the user's input to it. The constructor builds the icon,
 * the status label, eight image labels stacked at x 36, 108 and 179, and a hidden close button.
 * Image-label mouse events arrive through eventFilter and keys through keyPressEvent. Each is
 * passed to the form by forward, which records the first exception and closes the dialog. runModal
 * attaches the form, starts the 10 ms polling timer, runs exec(), then detaches the form and
 * rethrows any recorded error. The view methods let the form restack images, change texts and the
 * cursor, and ask for an entry name.
 */
#include "ui/dialup/NovllDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "net/NovllForm.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowStyle.h"
#include "ui/dialup/DialUpPictures.h"

namespace casesync::ui {

using net::DialCursor;
using net::KeyModifiers;
using net::NovllImage;
using net::NovllKey;
using net::NovllMouseButton;
using net::TNovllForm;

namespace {

constexpr QSize kClientSize(275, 100);
// 9 points × 96 / 72 = 12 pixels.
constexpr int kTextPixels = 12;  // 9 points at 96 dots per inch
// How often the dial's notifications are looked for while the window shows.
constexpr int kPollMilliseconds = 10;

// Where one button image sits horizontally; all images share y 66.
struct ImagePlace {
  NovllImage image;
  int left;
};

// In creation order: of one button's images the last created lies on top.
constexpr std::array<ImagePlace, 8> kImagePlaces{{
    {NovllImage::DisConnect, 36},
    {NovllImage::ConnectAfter, 36},
    {NovllImage::ConnectBefore, 36},
    {NovllImage::DisUnConnect, 108},
    {NovllImage::UnConnectAfter, 108},
    {NovllImage::UnConnectBefore, 108},
    {NovllImage::CloseAfter, 179},
    {NovllImage::CloseBefore, 179},
}};

// Only the images that start on top carry a tooltip. For the others this returns null and the
// constructor sets none.
const char* hintOf(NovllImage image) {
  switch (image) {
    case NovllImage::ConnectBefore: return "连接网络和数据库,热键为Ctrl+1";
    case NovllImage::UnConnectBefore: return "断开网络和数据库,热键为Ctrl+2";
    case NovllImage::CloseBefore: return "关闭此窗体,热键为Ctrl+X";
    default: return nullptr;
  }
}

// Matching by key code means Ctrl or Shift do not change which key is reported; the modifiers
// travel separately.
NovllKey keyOf(const QKeyEvent& event) {
  // Only the main keyboard block counts; the keypad's 1 and 2 do not.
  if (event.modifiers() & Qt::KeypadModifier) return NovllKey::Other;
  switch (event.key()) {
    case Qt::Key_1: return NovllKey::Digit1;
    case Qt::Key_2: return NovllKey::Digit2;
    case Qt::Key_X: return NovllKey::X;
    default: return NovllKey::Other;
  }
}

// Any button other than left or right, including extra side buttons, is reported as Middle.
NovllMouseButton buttonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return NovllMouseButton::Right;
    case Qt::LeftButton: return NovllMouseButton::Left;
    default: return NovllMouseButton::Middle;
  }
}

}  // namespace

NovllDialog::NovllDialog() {
  // styleFixedDialog sets its own flags and a 14-pixel font. The two calls below replace them,
  // removing the title-bar close button and using 12-pixel text.
  styleFixedDialog(*this, QString::fromUtf8(TNovllForm::kCaption), kClientSize);
  // A dialog border with no buttons in its title bar.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(songFont(kTextPixels));
  setMouseTracking(true);

  // Children are created with this as parent, so the dialog deletes them.
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("Image1"));
  icon->setGeometry(5, 11, 36, 37);
  icon->setPixmap(dialUpIcon());

  info_ = new QLabel(QString::fromUtf8(TNovllForm::kInitialInfo), this);
  info_->setObjectName(QStringLiteral("LabelInfo"));
  info_->move(60, 38);
  info_->setMinimumWidth(180);
  // The 180-pixel minimum keeps the label from shrinking around a short text; adjustSize widens it
  // for longer ones.
  info_->adjustSize();

  static constexpr std::array<const char*, 8> kNames{"DisConnect",   "ConnectAfter",   "ConnectBefore",
                                                     "DisUnConnect", "UnConnectAfter", "UnConnectBefore",
                                                     "CloseAfter",   "CloseBefore"};
  // Each label is raised as it is made, so at each position the last one in kImagePlaces ends on
  // top: ConnectBefore, UnConnectBefore and CloseBefore start visible. kNames and images_ are
  // indexed by the enum's value, so kNames must follow NovllImage's declaration order.
  for (const ImagePlace& place : kImagePlaces) {
    auto* label = new QLabel(this);
    const auto index = static_cast<std::size_t>(place.image);
    label->setObjectName(QString::fromLatin1(kNames[index]));
    label->setGeometry(place.left, 66, kButtonImageWidth, kButtonImageHeight);
    label->setPixmap(buttonImage(place.image));
    label->setMouseTracking(true);
    if (const char* hint = hintOf(place.image)) label->setToolTip(QString::fromUtf8(hint));
    // The dialog filters these labels so presses, releases and moves reach the form through
    // eventFilter.
    label->installEventFilter(this);
    label->raise();
    images_[index] = label;
  }

  closeButton_ = new QPushButton(this);
  closeButton_->setObjectName(QStringLiteral("CloseButton"));
  closeButton_->setGeometry(248, 48, 23, 22);
  // Hidden, but a click() from code still forwards to CloseButtonClick.
  closeButton_->hide();
  connect(closeButton_, &QPushButton::clicked, this, [this] {
    forward([this] { form_->CloseButtonClick(); });
  });

  asyncTimer_.setInterval(kPollMilliseconds);
  connect(&asyncTimer_, &QTimer::timeout, this, [this] {
    forward([this] { form_->DialUp().AsyncTimerTimer(); });
  });

  // Centres on the primary screen. NovllDialogScreen's place callback may move the dialog
  // afterwards; with no primary screen it stays where Qt puts it.
  if (const QScreen* desktop = QGuiApplication::primaryScreen())
    move(desktop->availableGeometry().center() - rect().center());
}

NovllDialog::~NovllDialog() {
  if (busyCursor_) QGuiApplication::restoreOverrideCursor();
}

template <class Handler>
void NovllDialog::forward(Handler&& handler) {
  // With no form attached, or after an earlier error, the handler is skipped. After the first
  // failure nothing reaches the form until runModal clears error_.
  if (!form_ || error_) return;
  try {
    handler();
  } catch (...) {
    error_ = std::current_exception();
    closeWindow();
  }
}

void NovllDialog::runModal(TNovllForm& form) {
  form_ = &form;
  error_ = nullptr;
  closing_ = false;
  asyncTimer_.start();
  exec();
  asyncTimer_.stop();
  form_ = nullptr;
  // std::exchange empties error_ before throwing, so the next showing starts clear.
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void NovllDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // shownOnce_ is never reset, so FormShow runs once per dialog object, even across later runModal
  // calls or hide and show.
  if (shownOnce_) return;
  shownOnce_ = true;
  forward([this] { form_->FormShow(); });
}

void NovllDialog::keyPressEvent(QKeyEvent* event) {
  bool taken = false;
  // Alt and Meta are both reported as the third flag.
  const KeyModifiers modifiers{(event->modifiers() & Qt::ControlModifier) != 0,
                               (event->modifiers() & Qt::ShiftModifier) != 0,
                               (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) != 0};
  // If the form is absent or an error is recorded, taken stays false and the key gets QDialog's
  // default handling.
  forward([&] { taken = form_->FormKeyDown(keyOf(*event), modifiers); });
  if (taken)
    event->accept();
  else
    QDialog::keyPressEvent(event);
}

void NovllDialog::mouseMoveEvent(QMouseEvent* event) {
  // Moves over the bare dialog go out with no image, so the form can tell them from moves over an
  // image.
  forward([this] { form_->FormMouseMove(std::nullopt); });
  QDialog::mouseMoveEvent(event);
}

bool NovllDialog::eventFilter(QObject* watched, QEvent* event) {
  const auto* label = qobject_cast<QLabel*>(watched);
  if (!label || !form_) return QDialog::eventFilter(watched, event);
  // Only image labels install this filter, so the lookup normally finds one. A label not in
  // images_ would be taken as DisConnect.
  const NovllImage image = imageOf(label);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Remembered so that a release counts as a click only when the press was also left.
      pressedWith_ = mouse->button();
      forward([&] { form_->ImageMouseDown(image, buttonOf(mouse->button())); });
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // A click needs a left press and a left release inside the label. Pressing left, dragging
      // out and releasing gives ImageMouseUp but no ImageClick. ImageMouseUp always comes first,
      // and if it throws, forward skips the click.
      const bool click = mouse->button() == Qt::LeftButton && pressedWith_ == Qt::LeftButton &&
                         label->rect().contains(mouse->position().toPoint());
      pressedWith_ = Qt::NoButton;
      forward([&] { form_->ImageMouseUp(image, buttonOf(mouse->button())); });
      if (click) forward([&] { form_->ImageClick(image); });
      return true;
    }
    case QEvent::MouseMove:
      forward([&] { form_->FormMouseMove(image); });
      // Returning true keeps these events from QLabel. Moves over an image therefore never reach
      // mouseMoveEvent's report without an image.
      return true;
    default:
      return QDialog::eventFilter(watched, event);
  }
}

void NovllDialog::closeEvent(QCloseEvent* event) {
  // closing_ is set only by closeWindow, so a close request from the window manager is ignored
  // until the dialog is already closing.
  if (closing_)
    event->accept();
  else
    event->ignore();
}

NovllImage NovllDialog::imageOf(const QObject* widget) const {
  for (std::size_t i = 0; i < images_.size(); ++i)
    if (images_[i] == widget) return static_cast<NovllImage>(i);
  return NovllImage::DisConnect;
}

host::MessageAnswer NovllDialog::messageBox(const host::MessageBoxRequest& request) {
  // The box is parented to the dialog only while the dialog is visible; otherwise it has no
  // parent.
  return showMessageBox(isVisible() ? this : nullptr, request);
}

void NovllDialog::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void NovllDialog::setInfo(const std::string& text) {
  info_->setText(QString::fromStdString(text));
  // The label is resized to the new text, but never below its 180-pixel minimum.
  info_->adjustSize();
}

void NovllDialog::bringToFront(NovllImage image) {
  QLabel* label = imageWidget(image);
  // show() covers a label hidden by other code; raise() puts it above the other images at its
  // place.
  label->show();
  label->raise();
}

// Lowering puts it under all siblings, so the other images at its place cover it.
void NovllDialog::sendToBack(NovllImage image) { imageWidget(image)->lower(); }

void NovllDialog::setCursor(DialCursor cursor) {
  // The busy cursor covers the whole application, as the waits block it.
  if (cursor == DialCursor::Busy) {
    // Qt stacks override cursors, so the flag keeps it to one push per busy period and one
    // matching pop. The destructor pops one that is left over.
    if (!busyCursor_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    busyCursor_ = true;
    return;
  }
  if (busyCursor_) QGuiApplication::restoreOverrideCursor();
  busyCursor_ = false;
  // Non-busy shapes only set this dialog's own cursor.
  QDialog::setCursor(cursor == DialCursor::HandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Events handled here may include timer ticks and clicks, which re-enter the form while its own
// handler is still running.
void NovllDialog::processMessages() { QCoreApplication::processEvents(); }

void NovllDialog::closeWindow() {
  // closing_ is set before done() so a close event is accepted, and the timer stops so no poll
  // runs after the form is detached.
  closing_ = true;
  asyncTimer_.stop();
  done(0);
}

void NovllDialog::minimiseWindowTitled(const std::string& title) {
  const QString wanted = QString::fromStdString(title);
  // The title must match exactly; this dialog and hidden windows are skipped.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != this && window->isVisible() && window->windowTitle() == wanted) window->showMinimized();
}

std::optional<std::string> NovllDialog::askNewEntryName() {
  QInputDialog dialog(isVisible() ? this : nullptr);
  dialog.setWindowTitle(QStringLiteral("新建拨号连接"));
  dialog.setLabelText(QStringLiteral("电话簿项名称:"));
  dialog.setTextValue(QString::fromUtf8(TNovllForm::kDialEntry));
  dialog.setOkButtonText(QStringLiteral("确定"));
  dialog.setCancelButtonText(QStringLiteral("取消"));
  dialog.setFont(songFont(kTextPixels));
  // Cancel, an empty name and a whitespace-only name all give nullopt; "  " trims to empty.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const std::string name = dialog.textValue().trimmed().toStdString();
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace casesync::ui
