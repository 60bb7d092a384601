#include "net/NovllFormUnattended.h"

#include "net/NovllForm.h"

namespace casesync::net {

UnattendedNovllFormView::UnattendedNovllFormView(host::Dialogs& dialogs, Report report,
                                                 std::chrono::milliseconds silenceLimit)
    : dialogs_(dialogs), report_(std::move(report)), silenceLimit_(silenceLimit) {}

void UnattendedNovllFormView::setCaption(const std::string& caption) { show(caption); }

void UnattendedNovllFormView::setInfo(const std::string& text) { show(text); }

void UnattendedNovllFormView::show(const std::string& text) {
  // The caption and the status line often say the same thing in turn; one
  // line per change is what a reader of the console wants.
  if (text == lastShown_) return;
  lastShown_ = text;
  if (report_) report_(text);
}

std::optional<std::string> UnattendedNovllFormView::askNewEntryName() {
  show("电话簿中没有拨号项 " + std::string(TNovllForm::kDialEntry) + ",无人值守时不能新建");
  return std::nullopt;
}

void UnattendedNovllFormView::runModal(TNovllForm& form) {
  form.FormShow();
  form.Connect();
  while (!form.closed() && form.lineSettling()) {
    if (!form.DialUp().waitForNotification(silenceLimit_)) break;
    form.DialUp().AsyncTimerTimer();
  }
  if (!form.closed()) form.Close();
}

}  // namespace casesync::net
