// FileLogView: the case transfer window's screen for a run inside the soak —
// message-log lines and message boxes go to a file, every box gets its
// default button, and the rest of the screen is not drawn. Header only.
// Borrows the stream; one thread.
#pragma once

#include <ostream>
#include <string>

#include "support/QuietView.h"

namespace casesync::soak {

class FileLogView final : public testsupport::QuietView {
 public:
  explicit FileLogView(std::ostream& out) : out_(out) {}
  host::MessageAnswer messageBox(const host::MessageBoxRequest& r) override {
    out_ << "[" << r.caption << "] " << r.text << "\n";
    return r.defaultAnswer;
  }
  void appendLog(const std::string& line) override { out_ << line << "\n"; }

 private:
  std::ostream& out_;
};

}  // namespace casesync::soak
