// ConfigChecks: the configuration file as a run will read it — found under
// the host folder whatever the letter case, readable, written in GBK, the
// connection mode it selects, the keys a run of that mode reads, scrambled
// values that unscramble to something usable, server addresses that are not
// this computer's own database, and numbers that are numbers.
//
// Only reads the file; never writes it back and never prints a value that
// may be a secret (a password, a token, a phone number). One thread.
#pragma once

#include <optional>

#include "config/ConfigReading.h"
#include "doctor/CheckReport.h"
#include "doctor/DoctorSetup.h"

namespace casesync::doctor {

// The reading the other checks may use, or none when the file is missing or
// unreadable (after a FAIL line saying so).
std::optional<config::ConfigReading> checkConfiguration(const DoctorSetup& setup, CheckReport& report);

// Why `stored` is not a value the scrambling made (too short, a key byte out
// of range, blanks or control characters in the body, no trailing digits, or
// a plain text that is not printable GBK); empty when it unscrambles cleanly.
std::string scrambledValueProblem(std::string_view stored);

}  // namespace casesync::doctor
