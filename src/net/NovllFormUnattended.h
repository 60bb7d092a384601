// The dial-up window with nobody at the screen: `casesync run`, and a run
// whose front end gave no screen of its own. Showing it performs Connect the
// way the user's click would, lets the dial's notifications in until the
// line has settled, and — when the window is still open then (a dial that
// failed, a line that failed its test, no entry to dial) — performs Close,
// as the user would have to. Releasing the link uses it without showing.
//
// What the window would show (caption and status line, each change once) is
// passed to `report`; message boxes go to `dialogs`, the new-entry dialog
// gives no name. The view borrows `dialogs`.
// User-interface thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "net/NovllFormView.h"

namespace casesync::net {

class UnattendedNovllFormView final : public NovllFormView {
 public:
  using Report = std::function<void(const std::string& text)>;
  // A dial that reports nothing for this long counts as failed.
  static constexpr std::chrono::seconds kSilenceLimit{120};

  explicit UnattendedNovllFormView(host::Dialogs& dialogs, Report report = {},
                                   std::chrono::milliseconds silenceLimit = kSilenceLimit);

  host::MessageAnswer messageBox(const host::MessageBoxRequest& request) override { return dialogs_.messageBox(request); }
  void setCaption(const std::string& caption) override;
  void setInfo(const std::string& text) override;
  void bringToFront(NovllImage) override {}
  void sendToBack(NovllImage) override {}
  void setCursor(DialCursor) override {}
  void processMessages() override {}
  void repaint() override {}
  void closeWindow() override {}
  void minimiseWindowTitled(const std::string&) override {}
  std::optional<std::string> askNewEntryName() override;
  void runModal(TNovllForm& form) override;

 private:
  void show(const std::string& text);

  host::Dialogs& dialogs_;
  Report report_;
  std::chrono::milliseconds silenceLimit_;
  std::string lastShown_;
};

// Makes unattended views.
class UnattendedDialUpScreen final : public DialUpScreen {
 public:
  explicit UnattendedDialUpScreen(host::Dialogs& dialogs, UnattendedNovllFormView::Report report = {})
      : dialogs_(dialogs), report_(std::move(report)) {}
  std::unique_ptr<NovllFormView> createView() override {
    return std::make_unique<UnattendedNovllFormView>(dialogs_, report_);
  }

 private:
  host::Dialogs& dialogs_;
  UnattendedNovllFormView::Report report_;
};

}  // namespace casesync::net
