/*
 * Builds a fixed 320 by 110 notice window: a centred, word-wrapping label with the notice text
 * above one close button, each at fixed pixel positions.
 */
#include "ui/DataTranUnavailableDialog.h"

#include "ui/WindowStyle.h"

namespace casesync::ui {

DataTranUnavailableDialog::DataTranUnavailableDialog()
    : message_(QString::fromUtf8(kText), this), bitBtnClose_(QStringLiteral("&Q退出"), this) {
  setObjectName(QStringLiteral("TFormDataTran"));
  styleFixedDialog(*this, QString::fromUtf8(kCaption), QSize(320, 110));

  message_.setObjectName(QStringLiteral("LabelInfo"));
  message_.setGeometry(16, 20, 288, 40);
  message_.setAlignment(Qt::AlignCenter);
  message_.setWordWrap(true);

  bitBtnClose_.setObjectName(QStringLiteral("BitBtnClose"));
  bitBtnClose_.setGeometry(122, 72, 75, 25);
  bitBtnClose_.setFont(songFont(kSmallTextPixels));
  bitBtnClose_.setCursor(Qt::PointingHandCursor);
  bitBtnClose_.setAutoDefault(false);
  // The button ends the modal loop with Accepted; Enter does not press it, as it is not an
  // auto-default button.
  connect(&bitBtnClose_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}

}  // namespace casesync::ui
