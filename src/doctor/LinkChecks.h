// LinkChecks: the line to the upper level that the configuration's line kind
// asks for, and what bringing it up needs — for a dial-up line the phone-book
// entry the dial-up window dials and the numbers to dial; for an internet
// line the client program the link-up requires and a server address; for
// any other kind nothing. Whether the line's connection test can connect is
// checked with the servers (ServerChecks) or the application server.
//
// Only looks: nothing is dialled, no client program is started, the phone
// book is read and not written. Never shows a phone number. One thread.
#pragma once

#include "config/ConfigReading.h"
#include "doctor/CheckReport.h"
#include "doctor/DoctorSetup.h"

namespace casesync::doctor {

// True when the line kind brings a line up that a connection test proves
// (an internet line, or a dial-up line that is dialled).
bool lineNeedsConnectionTest(const config::ConfigReading& reading);

void checkLink(const DoctorSetup& setup, const config::ConfigReading& reading, CheckReport& report);

}  // namespace casesync::doctor
