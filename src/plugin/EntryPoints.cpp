#include "plugin/EntryPoints.h"

#include <memory>

#include "plugin/HostConnection.h"
#include "plugin/PublicDllHostServices.h"
#include "net/NetworkLink.h"
#include "status/DataTransfer.h"
#include "status/ProductionDataTranRemote.h"
#include "text/SystemClock.h"
#include "transfer/ProductionSteps.h"
#include "transfer/UpDownChild.h"
#include "ui/ApplicationScope.h"
#include "ui/HostWindow.h"
#include "ui/UpDownChildDialog.h"
#include "ui/dialup/NovllDialog.h"
#include "ui/status/DataTranDialog.h"

namespace casesync::plugin {

std::int32_t showUpDnChild(const CsHostConnection* connection, std::uintptr_t hostWindow) {
  const ui::ApplicationScope application;
  const ui::HostWindow owner(hostWindow);
  const std::unique_ptr<db::Connection> local = adoptHostConnection(connection);
  PublicDllHostServices host;
  const text::SystemClock clock;

  // The remote-access service and the dial-up dialogs outlive the run's
  // steps, which bring the line up and release it through them.
  net::DefaultLinkServices link(
      config::ConfigFile::inHostDir(PublicDllHostServices::hostDir()),
      std::make_unique<ui::NovllDialogScreen>([&owner](QWidget& dialUp) { owner.placeOver(dialUp); }));

  // The screen outlives the logic: the window's destruction (which resets
  // the notice and closes KVServer) comes first, and no event reaches the
  // logic after it.
  ui::UpDownChildDialog dialog;
  transfer::TFormUpDownChild window(transfer::TFormUpDownChild::Context{*local, dialog, host, clock, PublicDllHostServices::hostDir()});
  window.setSteps(transfer::makeProductionStepsWithLink(window, link.services()));
  dialog.attach(window);
  owner.placeOver(dialog);
  dialog.showModal();
  return 1;
}

std::int32_t showDataTran(const CsHostConnection* connection, std::uintptr_t hostWindow) {
  const ui::ApplicationScope application;
  const ui::HostWindow owner(hostWindow);
  const std::unique_ptr<db::Connection> local = adoptHostConnection(connection);
  PublicDllHostServices host;
  const text::SystemClock clock;

  // As for the transfer window: the link's services outlive the window, and
  // the screen outlives the logic.
  net::DefaultLinkServices link(
      config::ConfigFile::inHostDir(PublicDllHostServices::hostDir()),
      std::make_unique<ui::NovllDialogScreen>([&owner](QWidget& dialUp) { owner.placeOver(dialUp); }));
  ui::DataTranDialog dialog;
  status::TFormDataTran window(status::TFormDataTran::Context{
      *local, dialog, host, clock, PublicDllHostServices::hostDir(),
      [&link](status::TFormDataTran& w) { return status::makeProductionDataTranRemoteWithLink(w, link.services()); }});
  dialog.attach(window);
  owner.placeOver(dialog);
  dialog.showModal();
  return 1;
}

}  // namespace casesync::plugin
