// Runs: the ways the soak performs one synchronisation run of the unit.
//
//   clean      `casesync run` as a child process, left to finish
//   killed     `casesync run` killed with SIGKILL at a given moment
//   lostLink   the run in a forked child of the soak itself, where the
//              connection to one server (KvDown, KvUp or the level) drops at
//              its nth statement (the fault-injecting connection of the tests)
//   appServer  `casesync run` in application-server mode while the
//              application server is stopped and started again under it
//
// Each writes its message log and diagnostics to logs/run-NN-<kind>.txt.
// Borrows the hierarchy and the application server. One thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "AppServer.h"
#include "Hierarchy.h"

namespace casesync::soak {

struct RunReport {
  int exitCode = -1;         // of `casesync run`, or 128 + signal
  bool faultFired = false;   // the fault happened while the run was under way
  double seconds = 0;
  std::filesystem::path log;
  std::map<std::string, int> statements;  // lost-link runs: statements each server kind received
};

class Runs {
 public:
  Runs(const Hierarchy& hierarchy, std::filesystem::path casesync, AppServer* appServer);

  RunReport clean(Mode mode, int number);
  RunReport killed(Mode mode, std::chrono::milliseconds after, int number);
  RunReport lostLink(const std::string& serverKind, int nth, int number);
  RunReport appServerRestart(std::chrono::milliseconds after, int stopSignal, int number);

 private:
  std::filesystem::path logFor(int number, const std::string& kind) const;
  std::vector<std::string> command() const;

  const Hierarchy& hierarchy_;
  std::filesystem::path casesync_;
  AppServer* appServer_;
};

}  // namespace casesync::soak
