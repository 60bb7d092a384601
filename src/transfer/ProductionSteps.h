// The steps a synchronisation run performs in the shipped program.
//
// Each step of RunSteps is one small method of the production wiring, so the
// module that builds a step replaces exactly its own method.
//
// The steps object borrows the window that owns it. User-interface thread.
#pragma once

#include <memory>

#include "transfer/RunSteps.h"
#include "transfer/UpDownChild.h"

namespace casesync::net {
struct LinkServices;
}

namespace casesync::transfer {

std::unique_ptr<RunSteps> makeProductionSteps(TFormUpDownChild& window);
// The same with the front end's remote-access service and screen for the
// dial-up windows (borrowed; must outlive the steps). makeProductionSteps
// gives the configured simulator with dial-up windows nobody sees.
std::unique_ptr<RunSteps> makeProductionStepsWithLink(TFormUpDownChild& window, net::LinkServices& linkServices);

}  // namespace casesync::transfer
