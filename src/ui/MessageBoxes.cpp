/*
 * Turns the logic's message-box requests into modal QMessageBoxes with Chinese button labels,
 * mapping the icon, normalising Windows line breaks and translating the clicked button back into
 * the logic's answer.
 */
#include "ui/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace casesync::ui {

namespace {

QMessageBox::Icon iconOf(host::MessageIcon icon) {
  switch (icon) {
    case host::MessageIcon::Information: return QMessageBox::Information;
    case host::MessageIcon::Warning: return QMessageBox::Warning;
    case host::MessageIcon::Error: return QMessageBox::Critical;
    case host::MessageIcon::Question: return QMessageBox::Question;
    case host::MessageIcon::None: return QMessageBox::NoIcon;
  }
  // Reached only for a value outside the listed enumerators, which then shows no icon.
  return QMessageBox::NoIcon;
}

// The texts break their lines the Windows way ("\r\n"); a box shows "\r" as
// a stray glyph on some styles.
QString boxText(const std::string& text) {
  QString out = QString::fromStdString(text);
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

}  // namespace

host::MessageAnswer showMessageBox(QWidget* owner, const host::MessageBoxRequest& request) {
  QMessageBox box(iconOf(request.icon), QString::fromStdString(request.caption), boxText(request.text),
                  QMessageBox::NoButton, owner);
  // Plain text, so angle brackets or ampersands in a message are shown as written, not read as
  // markup.
  box.setTextFormat(Qt::PlainText);
  if (request.buttons == host::MessageButtons::Ok) {
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    // An Ok box has one answer, returned however the box was closed.
    return host::MessageAnswer::Ok;
  }
  QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
  box.setDefaultButton(request.defaultAnswer == host::MessageAnswer::No ? no : yes);
  box.setEscapeButton(no);
  box.exec();
  // Anything but the Yes button, including closing without a choice, yields No.
  return box.clickedButton() == yes ? host::MessageAnswer::Yes : host::MessageAnswer::No;
}

}  // namespace casesync::ui
