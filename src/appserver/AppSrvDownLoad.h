// AppSrvDownLoad: the download through the application server. It reads the
// server time, fetches the unit's changed cases page by page (at most 100 a
// page, in identifier order), merges each into the local Child table and
// records the server time as the time of the last download.
//
// A local case with unsent changes (X, T, D) is never overwritten, nor one
// whose vaccinations the server's copy does not extend. Local rows are
// written with bound values, one statement per merged case.
//
// Uses from the run context: the state (sets ServerTimeText), the local
// connection, the log and failure mark, the gauge and pump of the step view.
// Borrows the context and the link. User-interface thread only.
#pragma once

#include "appserver/SocketApp.h"
#include "run/RunContext.h"

namespace casesync::appserver {

void AppSrvDownLoad(run::RunContext& ctx, appserver::SocketApp& socketApp);

}  // namespace casesync::appserver
