// Autopilot: drives the plug-in's windows without a person, for scripts and
// tests of the host (`casesync-host --auto`).
//
// It works through Qt's public object tree only — window and component
// names, never the plug-in's classes: once a window's pre-flight timer has
// run it clicks Connect (when the window offers it), prints the message log
// and clicks Close. Message boxes are printed as "[caption] text" and
// answered with their default button.
//
// The host has no QApplication of its own; the plug-in makes one per call.
// arm() registers a start-up routine with Qt so the autopilot starts inside
// whatever QApplication is made next, and lives and dies with it. The
// streams must outlive every such application. User-interface thread only.
#pragma once

#include <ostream>

namespace casesync::host {

void armAutopilot(std::ostream& log, std::ostream& boxes);

}  // namespace casesync::host
