// CheckReport: what `casesync doctor` found, one line per check — OK, WARN
// or FAIL, what was checked, what was found, and for WARN and FAIL the one
// thing to do about it — and the exit status that follows from the lines.
//
// Every text is masked as it is added (Password=/PWD= values become "***"),
// so no connection string a check quotes can carry a password out. Owned by
// the caller of the checks; one thread.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace casesync::doctor {

enum class Verdict { Ok, Warn, Fail };

struct CheckLine {
  Verdict verdict = Verdict::Ok;
  std::string subject;  // what was checked: "configuration file", "server KvDown: Child columns"
  std::string finding;
  std::string remedy;  // empty for OK
};

class CheckReport {
 public:
  void ok(std::string_view subject, std::string_view finding);
  void warn(std::string_view subject, std::string_view finding, std::string_view remedy);
  void fail(std::string_view subject, std::string_view finding, std::string_view remedy);

  const std::vector<CheckLine>& lines() const { return lines_; }
  bool failed() const;
  // 0 when no check failed (warnings allowed), 1 otherwise.
  int exitStatus() const { return failed() ? 1 : 0; }

  // "OK   subject: finding" or "FAIL subject: finding -- remedy", one line each.
  void print(std::ostream& out) const;

 private:
  void add(Verdict verdict, std::string_view subject, std::string_view finding, std::string_view remedy);

  std::vector<CheckLine> lines_;
};

// `text` with the value of every Password= and PWD= pair (any letter case,
// quoted or not) replaced by "***": for connection strings quoted inside
// messages, where they cannot be parsed as a whole.
std::string maskSecrets(std::string_view text);

}  // namespace casesync::doctor
